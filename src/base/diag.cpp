/*
 * Sends one-line diagnostics by HTTP POST when enabled. diag() checks the switch and the address,
 * builds the line through diagLine() and diagRedact(), and starts send() without waiting for it.
 * The switch and address come from build macros unless the test hook has set overrides, which are
 * kept in one function-local static.
 */
#include "base/diag.h"

#include "base/app_log.h"
#include "base/clock.h"
#include "base/http.h"

#include <QDateTime>
#include <QRegularExpression>

#ifndef QUNO_DIAG_ENABLED
#define QUNO_DIAG_ENABLED 0
#endif
#ifndef QUNO_DIAG_URL
#define QUNO_DIAG_URL ""
#endif

namespace {
struct Override {
    std::optional<bool> enabled;
    std::optional<QUrl> address;
};
Override &overrides() {
    static Override o;
    return o;
}

// Takes the request by value, so the coroutine keeps its own copy after diag() has returned.
QCoro::Task<> send(HttpRequest request) {
    try {
        auto reply = co_await httpFetch(std::move(request));
        Q_UNUSED(reply);
    } catch (...) {
        // Diagnostics are best effort.
    }
}
} // namespace

bool diagEnabled() { return overrides().enabled.value_or(QUNO_DIAG_ENABLED != 0); }

QUrl diagAddress() { return overrides().address.value_or(QUrl(QStringLiteral(QUNO_DIAG_URL))); }

void diagOverrideForTests(std::optional<bool> enabled, std::optional<QUrl> address) {
    // Replaces both overrides, so leaving out the address also clears an earlier one.
    overrides() = Override{enabled, std::move(address)};
}

QString diagRedact(const QString &text) {
    static const QRegularExpression address(QStringLiteral(
        "[a-zA-Z][a-zA-Z0-9+.-]*://[^\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
        "\\x{3000}\\x{FEFF}\"<>]+"));
    QString out;
    qsizetype last = 0;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // Strict parsing rejects a malformed address instead of repairing it, so it is replaced
        // whole.
        const QUrl url(m.captured(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            out += QStringLiteral("<url>");
            continue;
        }
        // Rebuilt from chosen parts, so user info, query and fragment are left out.
        QString shortened = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
        if (url.port() != -1) shortened += QLatin1Char(':') + QString::number(url.port());
        shortened += QStringLiteral("/\u2026");
        const QString path = url.path(QUrl::FullyEncoded);
        const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
        // For the path /live/a.ts the segment is a.ts and .ts is kept; a segment without a dot
        // adds nothing.
        if (dot >= 0) shortened += segment.mid(dot);
        out += shortened;
    }
    out += QStringView(text).mid(last);
    // The line leaves the device: what the app log would never keep goes here too.
    return AppLog::cleanFixed(out);
}

QString diagLine(const QString &text) {
    const QString time = QDateTime::fromMSecsSinceEpoch(Clock::get().nowMs()).toString(QStringLiteral("HH:mm:ss.zzz"));
    return time + QLatin1Char(' ') + diagRedact(text);
}

void diag(const QString &text) {
    if (!diagEnabled()) return;
    const QUrl address = diagAddress();
    if (!address.isValid() || address.host().isEmpty()) return;
    HttpRequest request;
    request.url = address;
    request.method = "POST";
    request.headers.append(std::make_pair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    request.body = diagLine(text).toUtf8();
    request.timeoutMs = 10000;
    // A redirect is not followed, so the line goes to the configured address alone.
    request.redirects = Redirects::Never;
    request.maxBytes = 64 * 1024;  // the answer is never read
    send(std::move(request));  // not awaited
}
