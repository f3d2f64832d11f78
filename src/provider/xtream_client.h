#pragma once
// The client of one provider account (a list) through the player API: request
// addresses, one GET per call with a time-out, the per-host hold after a 429
// (ApiBackoff), lenient JSON, the login outcome, and on-demand stream addresses.
//
// Stateless and cheap to copy: it holds no connection. Every request opens its
// own network manager and closes it whatever happens. A request reads the
// client only before its first suspension, so the client may be dropped while
// requests run. Main loop only.
//
// Errors (see xtream_error.h):
//   XtreamHttpError        status >= 400, or the host is held ("HTTP 429")
//   HttpTimeoutError       the time-out passed
//   HttpTransportError     connection refused/reset, socket error, aborted
//   HttpBodyTooLargeError  the body passed the request's cap
//   HttpAddressError       the address has no host or is not http(s)
// Their texts never hold the request address.
//
// Fetching a catalogue part (what ListSync calls):
//   QByteArray bytes = co_await client.fetchPart("vod");   // raises as getBytes
// or, with a time-out of the caller's choosing:
//   co_await client.getBytes(XtreamClient::partAction("vod"), 90000);
// Parse the bytes off the main loop (runInBackground); they may hold invalid
// UTF-8 (utf8Repaired() in xtream_json.h mends it).

#include "provider/xtream_error.h"
#include "provider/xtream_json.h"
#include "provider/xtream_login.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

enum class XtreamAuthStatus { ok, refused, expired, invalid, down };

struct XtreamAuth {
    XtreamAuthStatus status = XtreamAuthStatus::down;
    bool retryable = false;  // down through a time-out or transport error only
    int clockOffset = 0;     // seconds, server clock minus ours; 0 unless ok
};

// Guide rows and detail replies are JSON objects as the provider sent them.
using JsonRow = Json;

class XtreamClient {
public:
    // `server` (a route from the panel) replaces the login's server when given.
    explicit XtreamClient(XtreamLogin login, std::optional<QString> server = std::nullopt);

    const XtreamLogin &login() const { return m_login; }
    const QString &base() const { return m_base; }

    // base + "/player_api.php?username=U&password=P[&action=A]"; nothing is percent-encoded.
    QString apiUrl(const QString &action) const;

    // The body of a reply below 400; `extra` is appended to the address as it stands.
    QCoro::Task<QByteArray> getBytes(QString action, qint64 timeoutMs, QString extra = {},
                                     qint64 maxBytes = kMaxPartBytes) const;
    // The decoded body, or null when it is not JSON. Raises as getBytes.
    QCoro::Task<Json> getJson(QString action, QString extra, qint64 timeoutMs,
                              qint64 maxBytes = kMaxReplyBytes) const;
    static Json decodeJsonBytes(const QByteArray &bytes) { return ::decodeJsonBytes(bytes); }

    // Never raises.
    QCoro::Task<XtreamAuth> authenticate() const;
    // What a login reply below 400 says: its body and "Date" header, read at
    // `localSecs` (seconds since the epoch).
    static XtreamAuth authFromReply(const QByteArray &body, const QByteArray &date, qint64 localSecs);

    // Guide rows ("epg_listings" objects, in order); empty for any other reply.
    QCoro::Task<std::vector<JsonRow>> shortEpg(QString streamId, int limit) const;
    QCoro::Task<std::vector<JsonRow>> fullEpg(QString streamId) const;
    // The reply when it is a JSON object, else null.
    QCoro::Task<Json> seriesInfo(QString seriesId) const;
    QCoro::Task<Json> vodInfo(QString vodId) const;

    // Catalogue parts by name: "live", "live_cats", "vod_cats", "series_cats", "vod", "series".
    static QString partAction(const QString &part);   // empty for an unknown name
    static qint64 partTimeoutMs(const QString &part);  // 90 s for vod and series, else 60 s
    // getBytes(partAction(part), partTimeoutMs(part)); an unknown part raises HttpAddressError.
    QCoro::Task<QByteArray> fetchPart(QString part) const;

    // Extension "mp4" when empty.
    QString movieUrl(const QString &streamId, const QString &containerExt) const;
    QString episodeUrl(const QString &episodeId, const QString &containerExt) const;

    static constexpr qint64 kAuthTimeoutMs = 15000;
    static constexpr qint64 kShortEpgTimeoutMs = 15000;
    static constexpr qint64 kFullEpgTimeoutMs = 20000;
    static constexpr qint64 kInfoTimeoutMs = 20000;
    // Caps on reply bodies: a catalogue part of 250k movies is about 80 MB.
    static constexpr qint64 kMaxPartBytes = 1024LL * 1024 * 1024;
    static constexpr qint64 kMaxReplyBytes = 32LL * 1024 * 1024;

private:
    struct Reply {
        int status = 0;
        QByteArray body;
        QByteArray date;
    };
    // The one place that touches the network.
    static QCoro::Task<Reply> get(QString address, qint64 timeoutMs, qint64 maxBytes);
    static std::vector<JsonRow> listings(const Json &reply);

    XtreamLogin m_login;
    QString m_base;
};
