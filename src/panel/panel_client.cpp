/*
 * Sends one JSON request to the panel's bases in order until one gives an answer that counts. post
 * builds the body once and hands it to tryBase for each base, which seals it for the /v2 path and
 * falls back to the plain form of sendV1 on a 404. From both, none means go on to the next base,
 * while a PanelResponse normally ends the search. Between calls the client remembers which bases
 * take only the plain form, the last base that answered with a body, and the envelope's clock
 * offset.
 */
#include "panel/panel_client.h"

#include "base/http.h"
#include "base/app_version.h"
#include "base/json_guard.h"

#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>

using nlohmann::ordered_json;

namespace {
// Connection-level failures (refused, reset, cut short, TLS, time-out); HTTP
// error statuses have their own error codes from 200 up and are read by status.
bool transportFailed(const HttpResponse &r) {
    if (r.status == 0 || r.timedOut || r.tooLarge || r.stopped) return true;
    const int e = int(r.error);
    // ProtocolFailure lies above 200 in Qt's numbering, so the range misses it.
    return (e > 0 && e < 200) || r.error == QNetworkReply::ProtocolFailure ||
           r.error == QNetworkReply::UnknownNetworkError;
}

std::optional<ordered_json> jsonObject(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    ordered_json v = parseGuardedJson(utf8);
    if (!v.is_object()) return std::nullopt;
    return v;
}

bool isHttps(const QString &base) {
    const QUrl url(base, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https");
}
} // namespace

// None means the bytes do not fit the chosen set; Latin-1 accepts any byte. A body of the single
// byte E9 is refused as application/json without a charset, but reads as é under text/html.
std::optional<QString> decodePanelText(const QByteArray &body, const QByteArray &contentType) {
    const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
    const QByteArray charset = charsetOf(contentType);
    enum { Utf8, Latin1, Ascii } set = Latin1;
    if (charset.isEmpty()) set = mime == "application/json" ? Utf8 : Latin1;
    else if (charset == "utf-8" || charset == "utf8") set = Utf8;
    else if (charset == "us-ascii" || charset == "ascii") set = Ascii;
    else set = Latin1;  // Latin-1 by name, and every set we do not know

    switch (set) {
    case Utf8: {
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = strict.decode(body);
        if (strict.hasError()) return std::nullopt;
        return text;
    }
    case Ascii:
        for (char c : body)
            if (uchar(c) > 0x7f) return std::nullopt;
        return QString::fromLatin1(body);
    case Latin1:
        break;
    }
    return QString::fromLatin1(body);
}

PanelClient::PanelClient(QStringList bases, std::unique_ptr<PanelEnvelope> envelope,
                         std::shared_ptr<PanelIdentity> identity, QObject *parent)
    : QObject(parent),
      m_bases(std::move(bases)),
      m_envelope(envelope ? std::move(envelope) : std::make_unique<PanelEnvelope>()),
      m_identity(std::move(identity)),
      m_nam(std::make_shared<QNetworkAccessManager>()) {}

PanelClient::~PanelClient() = default;

ordered_json PanelClient::requestBody(const ordered_json &extra) const {
    ordered_json body = ordered_json::object();
    body["mac_address"] = m_identity ? m_identity->macAddress().toStdString() : std::string();
    body["app_type"] = m_identity ? m_identity->appType().toStdString() : std::string();
    body["version"] = appVersion().toStdString();
    // Extra fields may replace the three above, but device_info is written afterwards, so the
    // identity's value wins over an extra of that name.
    if (extra.is_object())
        for (const auto &[k, v] : extra.items()) body[k] = v;
    if (m_identity) {
        try {
            if (auto info = m_identity->deviceInfo()) body["device_info"] = std::move(*info);
        } catch (...) {
            // A device-information failure leaves the field out; the call goes on.
        }
    }
    return body;
}

QCoro::Task<HttpResponse> PanelClient::postJson(QString url, ordered_json object, PanelPostOptions options) {
    HttpRequest req;
    req.url = QUrl(url);
    req.method = "POST";
    req.headers.append(std::make_pair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    // With the replace handler, invalid UTF-8 in a string is substituted; the default handler
    // would throw.
    const std::string text = object.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    req.body = QByteArray(text.data(), qsizetype(text.size()));
    req.timeoutMs = options.timeoutMs;
    req.stop = options.stop;
    req.redirects = Redirects::Never;
    req.maxBytes = kMaxReplyBytes;
    req.ssl = m_ssl;
    auto nam = m_nam;  // kept alive by this frame
    HttpResponse r = co_await httpFetch(std::move(req), nam.get());
    co_return r;
}

QCoro::Task<PanelResponse> PanelClient::post(QString path, PanelPostOptions options) {
    // The client can be destroyed while a request is awaited, so after a co_await no member may be
    // touched until `self` is checked.
    QPointer<PanelClient> self(this);
    const ordered_json body = requestBody(options.extra);

    QList<int> candidates;
    // A pin outside the list is ignored rather than refused: pin 5 with three bases tries all
    // three, or just the first with `single`.
    if (options.pin && *options.pin >= 0 && *options.pin < m_bases.size()) {
        candidates << *options.pin;
    } else {
        for (int i = 0; i < m_bases.size(); ++i) candidates << i;
    }
    if (options.single && candidates.size() > 1) candidates = candidates.mid(0, 1);

    bool sawNotFound = false;
    for (int index : candidates) {
        if (!self || options.stop.stopped()) co_return PanelResponse::makeFailed();
        if (options.requireHttps && !isHttps(m_bases[index])) continue;
        std::optional<PanelResponse> answer = co_await tryBase(index, path, body, options);
        // An answer that comes as the bound passes is as late as one that never came.
        if (!self || options.stop.stopped()) co_return PanelResponse::makeFailed();
        if (!answer) continue;
        if (options.v2only && answer->notFound) {
            // Another base may still know the path. If none does better, not-found outranks
            // failure: a 404 followed by a time-out ends as not-found.
            sawNotFound = true;
            continue;
        }
        if (answer->body) m_lastGood = index;
        co_return std::move(*answer);
    }
    co_return sawNotFound ? PanelResponse::makeNotFound() : PanelResponse::makeFailed();
}

QCoro::Task<std::optional<PanelResponse>> PanelClient::tryBase(int index, QString path, ordered_json body,
                                                               PanelPostOptions options) {
    QPointer<PanelClient> self(this);
    const QString base = m_bases[index];
    // This base answered 404 under /v2 before, so the sealed attempt is skipped.
    if (m_plainOnly.contains(base)) {
        if (options.v2only) co_return PanelResponse::makeNotFound();
        std::optional<PanelResponse> plain = co_await sendV1(base, path, std::move(body), options);
        co_return plain;
    }

    bool resent = false;
    for (;;) {
        // Sealed inside the loop, because a resend after a clock correction must be sealed anew
        // with the new offset.
        const ordered_json sealed = m_envelope->encrypt(ordered_json{{"data", body}});
        const HttpResponse r = co_await postJson(base + QStringLiteral("/v2") + path, sealed, options);
        if (!self || options.stop.stopped()) co_return std::nullopt;
        if (transportFailed(r)) co_return std::nullopt;
        if (r.status >= 300 && r.status <= 399) co_return std::nullopt;  // redirects are never followed
        if (r.status == 404) {
            // Returns before the base is marked, so a v2-only miss does not switch it to the plain
            // form for other calls.
            if (options.v2only) co_return PanelResponse::makeNotFound();
            m_plainOnly.insert(base);
            std::optional<PanelResponse> plain = co_await sendV1(base, path, std::move(body), options);
            co_return plain;
        }

        std::optional<PanelOpened> opened;
        if (const auto text = decodePanelText(r.body, r.contentType())) opened = m_envelope->decrypt(*text);
        if (opened && opened->isClockSkew()) {
            // The range test below is written negated so that a NaN is refused too.
            const double serverTime = std::round(*opened->serverTime);
            // A time that fits no clock would poison every later seal.
            if (resent || !(std::fabs(serverTime) < 1e15)) co_return std::nullopt;
            // One correction per base and call; a second skew answer gives up on the base. The
            // offset is server minus local time: 1060 against 1000 gives 60.
            resent = true;
            m_envelope->setClockOffset(qint64(serverTime) - PanelEnvelope::nowSeconds());
            continue;
        }
        if (opened) {
            // A 403 that opens counts only with `answer4xx`; a 5xx gives no body even when it
            // opens.
            if (r.status < 400 || (options.answer4xx && r.status < 500)) {
                PanelResponse ok;
                ok.body = std::move(opened->data);
                ok.base = base;
                co_return ok;
            }
        }
        // A response, unlike none, stops post from trying further bases.
        if (options.stop5xx && r.status >= 500) co_return PanelResponse::makeFailed();
        co_return std::nullopt;
    }
}

// After its await it uses only its own copies and no member, so it needs no check that the client
// still exists; post makes that check before using the result.
QCoro::Task<std::optional<PanelResponse>> PanelClient::sendV1(QString base, QString path, ordered_json body,
                                                              PanelPostOptions options) {
    ordered_json plain = ordered_json::object();
    plain["data"] = std::move(body);
    plain["non_encrypted"] = 1;
    const HttpResponse r = co_await postJson(base + path, std::move(plain), options);
    if (options.stop.stopped() || transportFailed(r)) co_return std::nullopt;
    if (r.status >= 300 && r.status <= 399) co_return std::nullopt;
    // Reported as an answer, so post stops at this base instead of asking the next.
    if (r.status == 404) co_return PanelResponse::makeNotFound();

    std::optional<ordered_json> object;
    if (const auto text = decodePanelText(r.body, r.contentType())) object = jsonObject(*text);
    if (object && (r.status < 400 || (options.answer4xx && r.status < 500))) {
        PanelResponse ok;
        ok.body = std::move(object);
        ok.base = base;
        co_return ok;
    }
    if (options.stop5xx && r.status >= 500) co_return PanelResponse::makeFailed();
    co_return std::nullopt;
}
