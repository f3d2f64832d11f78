/*
 * Keeps, per host, the moment at which a hold on provider requests ends. note() turns a
 * retry-after value into seconds with secondsFor() and stores the end time; left() and held() look
 * it up under the same hostOf() key. They share one unlocked map, and an address without a host is
 * neither stored nor held.
 */
#include "provider/api_backoff.h"

#include "base/clock.h"
#include "provider/xtream_http_date.h"

QHash<QString, qint64> &ApiBackoff::until() {
    static QHash<QString, qint64> map;
    return map;
}

QString ApiBackoff::hostOf(const QString &address) {
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    QString key = url.host().toLower();
    const int port = url.port();
    if (port >= 0) {
        const QString scheme = url.scheme().toLower();
        // Another scheme gives -1, which no explicit port equals, so its port stays in the key.
        // http on port 80 gives the bare host, on 8080 "host:8080".
        const int standard = scheme == u"http" ? 80 : scheme == u"https" ? 443 : -1;
        if (port != standard) key += u':' + QString::number(port);
    }
    return key;
}

int ApiBackoff::secondsFor(const std::optional<QString> &retryAfter, qint64 nowMs) {
    const QString text = retryAfter.value_or(QString()).trimmed();
    bool ok = false;
    qint64 n = text.toLongLong(&ok, 10);
    if (!ok) n = 0;
    if (n <= 0 && !text.isEmpty()) {
        n = 0;
        if (const auto when = parseHttpDate(text)) {
            const qint64 ms = *when - nowMs;
            // Rounded up: a date 30.2 s ahead holds for 31 s.
            n = ms > 0 ? (ms + 999) / 1000 : 0;
        }
    }
    if (n <= 0) return kDefaultSeconds;
    // Clamped while still 64-bit, so a huge value becomes 900 instead of wrapping in the int.
    return int(qMin<qint64>(n, kMaxSeconds));
}

void ApiBackoff::note(const QString &address, const std::optional<QString> &retryAfter) {
    const QString key = hostOf(address);
    if (key.isEmpty()) return;
    Clock &clock = Clock::get();
    const int secs = secondsFor(retryAfter, clock.nowMs());
    until().insert(key, clock.monotonicMs() + qint64(secs) * 1000);  // replaces a longer hold too
}

qint64 ApiBackoff::left(const QString &address) {
    const QString key = hostOf(address);
    if (key.isEmpty()) return 0;
    const auto it = until().constFind(key);
    if (it == until().constEnd()) return 0;
    const qint64 rest = *it - Clock::get().monotonicMs();
    // An expired entry stays in the map, so its negative rest is cut to 0.
    return rest > 0 ? rest : 0;
}

bool ApiBackoff::held(const QString &address) { return left(address) > 0; }

void ApiBackoff::clearForTests() { until().clear(); }
