/*
 * Turns each call into one GET on the provider's player API and reports the outcome as a value or
 * a typed exception. The public requests build an address from the base and the login, then await
 * get(), which honours the per-host hold, runs the exchange and sorts its failures. getBytes() and
 * getJson() reject statuses from 400 up, and the guide, detail and catalogue calls rest on them.
 * authenticate() goes to get() directly, because it needs the Date header and turns failures into
 * a status. Requests share the ApiBackoff hold, read before the exchange and written after a 429.
 */
#include "provider/xtream_client.h"

#include "provider/api_backoff.h"
#include "provider/catalog.h"
#include "base/clock.h"
#include "base/http.h"
#include "provider/xtream_error.h"
#include "provider/xtream_http_date.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <memory>

namespace {
// Empty or non-numeric text gives nullopt, not 0, so a missing timestamp cannot pass for the
// epoch.
std::optional<qint64> integerOf(const QString &text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// Rounds towards minus infinity, where plain division rounds towards zero: 1500 gives 1, -1500
// gives -2 and -1 gives -1.
qint64 floorSecs(qint64 ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

// Qt's codes below 200 are connection and proxy failures; 399 a broken exchange.
// A status with one of these means the body did not arrive whole.
bool isTransportError(QNetworkReply::NetworkError e) {
    const int code = int(e);
    return (code >= 1 && code < 200) || e == QNetworkReply::ProtocolFailure;
}
} // namespace

// m_base falls back on m_login, so m_login must stay declared first. Trailing slashes go because
// every path appended later starts with its own.
XtreamClient::XtreamClient(XtreamLogin login, std::optional<QString> server)
    : m_login(std::move(login)), m_base(server.value_or(m_login.server)) {
    while (m_base.endsWith(u'/')) m_base.chop(1);
}

QString XtreamClient::apiUrl(const QString &action) const {
    QString url = m_base + QStringLiteral("/player_api.php?username=") + m_login.username +
                  QStringLiteral("&password=") + m_login.password;
    // An empty action leaves the plain login request, which authenticate() sends.
    if (!action.isEmpty()) url += QStringLiteral("&action=") + action;
    return url;
}

// Static, with its arguments by value: the coroutine frame owns all it needs and outlives the
// client.
QCoro::Task<XtreamClient::Reply> XtreamClient::get(QString address, qint64 timeoutMs, qint64 maxBytes) {
    // A held host fails like a real 429, before any network work.
    if (ApiBackoff::held(address)) throw XtreamHttpError(429);

    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        throw HttpAddressError("unusable provider address");
    // Error texts name the host alone, since the address carries the username and password.
    const QString host = hostForLog(url);

    HttpRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    request.maxBytes = maxBytes;
    request.receiveOffLoop = true;  // parts run to 100 MB: keep their arrival off the main loop
    // A client for this request alone. Closed with deleteLater: the exchange can end
    // inside one of the reply's own signals (a time-out aborts it), where deleting
    // the manager, and with it the reply, at once would pull the floor away.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> nam(
        new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
    HttpResponse response = co_await httpFetch(std::move(request), nam.get());

    // Noted before the checks below, so the hold is kept even when the body of the 429 timed out
    // or was cut off.
    if (response.status == 429) {
        std::optional<QString> retryAfter;
        for (const auto &[k, v] : response.headers)
            if (k.compare("retry-after", Qt::CaseInsensitive) == 0) retryAfter = QString::fromLatin1(v);
        ApiBackoff::note(address, retryAfter);
    }
    // The specific causes are tested first: a time-out aborts the exchange, so the general
    // transport test could otherwise claim it.
    if (response.timedOut) throw HttpTimeoutError(QStringLiteral("provider request timed out (%1)").arg(host));
    if (response.tooLarge) throw HttpBodyTooLargeError(QStringLiteral("provider reply too large (%1)").arg(host));
    if (response.status == 0 || isTransportError(response.error))
        throw HttpTransportError(
            QStringLiteral("provider connection failed (%1, error %2)").arg(host).arg(int(response.error)));

    // Statuses of 400 and above also return normally; each caller judges them.
    Reply out;
    out.status = response.status;
    out.date = response.header("date");
    out.body = std::move(response.body);
    co_return out;
}

QCoro::Task<QByteArray> XtreamClient::getBytes(QString action, qint64 timeoutMs, QString extra,
                                               qint64 maxBytes) const {
    // Built before the suspension, as the frame keeps only a pointer to the client. Code after the
    // co_await must not touch members.
    const QString address = apiUrl(action) + extra;
    Reply reply = co_await get(address, timeoutMs, maxBytes);
    if (reply.status >= 400) throw XtreamHttpError(reply.status);
    co_return std::move(reply.body);
}

QCoro::Task<Json> XtreamClient::getJson(QString action, QString extra, qint64 timeoutMs, qint64 maxBytes) const {
    const QString address = apiUrl(action) + extra;
    Reply reply = co_await get(address, timeoutMs, maxBytes);
    if (reply.status >= 400) throw XtreamHttpError(reply.status);
    co_return ::decodeJsonBytes(reply.body);
}

QCoro::Task<XtreamAuth> XtreamClient::authenticate() const {
    const QString address = apiUrl(QString());
    Reply reply;
    bool failed = false, retryable = false;
    try {
        Reply got = co_await get(address, kAuthTimeoutMs, kMaxReplyBytes);
        reply = std::move(got);
        // Thrown inside the try, so a 500 ends like a held host: down and not retryable.
        if (reply.status >= 400) throw XtreamHttpError(reply.status);
    } catch (const XtreamHttpError &) {
        failed = true;
    } catch (const HttpTimeoutError &) {
        failed = retryable = true;
    } catch (const HttpTransportError &) {
        failed = retryable = true;
    } catch (...) {
        failed = true;
    }
    if (failed) co_return XtreamAuth{XtreamAuthStatus::down, retryable, 0};
    // The local clock is read once the reply is in, and floored to seconds the same way as the
    // Date header.
    co_return authFromReply(reply.body, reply.date, floorSecs(Clock::get().nowMs()));
}

XtreamAuth XtreamClient::authFromReply(const QByteArray &bytes, const QByteArray &date, qint64 localSecs) {
    const Json body = ::decodeJsonBytes(bytes);
    if (!body.is_object()) return XtreamAuth{XtreamAuthStatus::invalid, false, 0};
    const auto user = body.find("user_info");
    if (user == body.end() || !user->is_object()) return XtreamAuth{XtreamAuthStatus::invalid, false, 0};

    // Tested before the status: a reply with auth 0 and "Expired" counts as refused. Past this
    // point, any status but the three below, matched exactly, is ok.
    if (jsonMemberText(*user, "auth") == u"0") return XtreamAuth{XtreamAuthStatus::refused, false, 0};
    const QString status = jsonMemberText(*user, "status");
    if (status == u"Expired" || status == u"Banned" || status == u"Disabled")
        return XtreamAuth{XtreamAuthStatus::expired, false, 0};

    // Differences in 128 bits: a server time near the 64-bit limit must not overflow.
    const auto offsetTo = [localSecs](qint64 secs) {
        return int(std::clamp<__int128>(__int128(secs) - localSecs, INT_MIN, INT_MAX));
    };
    // Stays 0 when neither source can be read. A server at 1700000100 against a local 1700000040
    // gives 60.
    int offset = 0;
    // The header wins; the body's timestamp_now, already in seconds, is read only when the header
    // is empty or does not parse.
    if (const auto at = parseHttpDate(QString::fromLatin1(date)); at && !date.isEmpty()) {
        offset = offsetTo(floorSecs(*at));
    } else if (const auto server = body.find("server_info"); server != body.end() && server->is_object()) {
        if (const auto ts = integerOf(jsonMemberText(*server, "timestamp_now"))) offset = offsetTo(*ts);
    }
    return XtreamAuth{XtreamAuthStatus::ok, false, offset};
}

// Rows are copied, so they outlive the reply. Entries that are not objects are dropped and the
// rest keep their order.
std::vector<JsonRow> XtreamClient::listings(const Json &reply) {
    std::vector<JsonRow> rows;
    if (!reply.is_object()) return rows;
    const auto it = reply.find("epg_listings");
    if (it == reply.end() || !it->is_array()) return rows;
    for (const Json &row : *it)
        if (row.is_object()) rows.push_back(row);
    return rows;
}

QCoro::Task<std::vector<JsonRow>> XtreamClient::shortEpg(QString streamId, int limit) const {
    // The limit is a request to the server; the reply is not cut down to it.
    const QString extra = QStringLiteral("&stream_id=") + streamId + QStringLiteral("&limit=") + QString::number(limit);
    Json reply = co_await getJson(QStringLiteral("get_short_epg"), extra, kShortEpgTimeoutMs);
    co_return listings(reply);
}

QCoro::Task<std::vector<JsonRow>> XtreamClient::fullEpg(QString streamId) const {
    Json reply = co_await getJson(QStringLiteral("get_simple_data_table"), QStringLiteral("&stream_id=") + streamId,
                                  kFullEpgTimeoutMs);
    co_return listings(reply);
}

QCoro::Task<Json> XtreamClient::seriesInfo(QString seriesId) const {
    Json reply = co_await getJson(QStringLiteral("get_series_info"), QStringLiteral("&series_id=") + seriesId,
                                  kInfoTimeoutMs);
    // An array or other non-object reply becomes null, so callers have one failure value to test.
    co_return reply.is_object() ? reply : Json();
}

QCoro::Task<Json> XtreamClient::vodInfo(QString vodId) const {
    Json reply = co_await getJson(QStringLiteral("get_vod_info"), QStringLiteral("&vod_id=") + vodId, kInfoTimeoutMs);
    co_return reply.is_object() ? reply : Json();
}

// Test the result before passing it to getBytes(): apiUrl() leaves out an empty action, which
// makes the login request.
QString XtreamClient::partAction(const QString &part) {
    const auto p = catalogPartFromName(part);
    return p ? catalogPartAction(*p) : QString();
}

qint64 XtreamClient::partTimeoutMs(const QString &part) {
    const auto p = catalogPartFromName(part);
    return p ? catalogPartTimeoutMs(*p) : 60000;
}

QCoro::Task<QByteArray> XtreamClient::fetchPart(QString part) const {
    const auto p = catalogPartFromName(part);
    // Without this stop, an unknown name would have no action or time-out to read from p.
    if (!p) throw HttpAddressError("unknown catalogue part");
    QByteArray bytes = co_await getBytes(catalogPartAction(*p), catalogPartTimeoutMs(*p));
    co_return bytes;
}

// Only builds text, with no request made. Stream 42 and an empty extension give the base followed
// by "/movie/U/P/42.mp4"; the credentials sit in the path, so treat the result as secret.
QString XtreamClient::movieUrl(const QString &streamId, const QString &containerExt) const {
    return m_base + QStringLiteral("/movie/") + m_login.username + u'/' + m_login.password + u'/' + streamId + u'.' +
           (containerExt.isEmpty() ? QStringLiteral("mp4") : containerExt);
}

// Same layout as movieUrl() under "/series/", and it takes the id of the episode, not of the
// series that seriesInfo() is asked for.
QString XtreamClient::episodeUrl(const QString &episodeId, const QString &containerExt) const {
    return m_base + QStringLiteral("/series/") + m_login.username + u'/' + m_login.password + u'/' + episodeId + u'.' +
           (containerExt.isEmpty() ? QStringLiteral("mp4") : containerExt);
}
