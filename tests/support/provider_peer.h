#pragma once
// A provider speaking the Xtream player API on 127.0.0.1 (ephemeral port), on
// top of LoopbackHttpServer: every action the client calls, served from data a
// test sets or from a generated catalogue; authentication outcomes; stream,
// movie, episode and catch-up addresses; faults on demand.
//
//   ProviderPeer peer;
//   peer.start();
//   peer.useGeneratedCatalog(CatalogSizes::small());
//   XtreamClient client(*XtreamLogin::fromUrl(peer.listUrl()));
//   peer.setFault("get_vod_streams", PeerFault::status(500));
//
// Actions are named as in the API: "" is the login request (no action),
// "get_live_streams", ..., "get_series_info". The fault key "*" covers every
// player API request; "stream" covers the stream addresses.

#include "support/catalog_gen.h"
#include "support/http_server.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

enum class PeerAuth { ok, refused, expired, banned, disabled, notAList, down };

struct PeerFault {
    enum Kind {
        None,
        RateLimited,   // 429; Retry-After from `retryAfter`, absent when none
        Status,        // `status` with a short body ("Blocked" for 403 unless `body` is set)
        Blocked,       // 200 with the body "Blocked"
        Slow,          // the normal reply after `delayMs` of real time
        Trickle,       // the normal reply sent in small pieces over real time
        Hang,          // headers and half the body, then nothing
        Truncated,     // full length announced, half sent, connection closed
        Drop,          // connection closed without a reply
        InvalidUtf8,   // the normal reply with malformed UTF-8 spliced into texts
        Empty,         // 200 with an empty body
        WrongType,     // 200 with a JSON value of the wrong type ({} for a list, [] for an object)
        Html,          // 200 with an HTML page
        Body,          // `status` with exactly `body`
    };
    Kind kind = None;
    int status = 0;
    std::optional<QByteArray> retryAfter;
    int delayMs = 0;
    QByteArray body;
    int times = -1;  // requests it applies to; -1 until cleared

    static PeerFault rateLimited(std::optional<QByteArray> retryAfter) {
        PeerFault f;
        f.kind = RateLimited;
        f.retryAfter = std::move(retryAfter);
        return f;
    }
    static PeerFault withStatus(int status, QByteArray body = {}) {
        PeerFault f;
        f.kind = Status;
        f.status = status;
        f.body = std::move(body);
        return f;
    }
    static PeerFault of(Kind kind, int delayMs = 0) {
        PeerFault f;
        f.kind = kind;
        f.delayMs = delayMs;
        return f;
    }
    static PeerFault reply(int status, QByteArray body) {
        PeerFault f;
        f.kind = Body;
        f.status = status;
        f.body = std::move(body);
        return f;
    }
    PeerFault &once() {
        times = 1;
        return *this;
    }
    PeerFault &count(int n) {
        times = n;
        return *this;
    }
};

class ProviderPeer : public QObject {
    Q_OBJECT
public:
    explicit ProviderPeer(QObject *parent = nullptr);
    ~ProviderPeer() override;

    bool start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_http.port(); }
    QString baseUrl() const { return m_http.baseUrl(); }

    void setCredentials(const QString &username, const QString &password);
    QString username() const { return m_user; }
    QString password() const { return m_pass; }
    // The list address a panel would give: base + "/get.php?username=..&password=..&type=m3u_plus&output=ts".
    QString listUrl() const;

    void setAuth(PeerAuth auth) { m_auth = auth; }
    // The "Date" header of every reply: none, or a fixed time; by default the real time.
    void setDateHeader(std::optional<QByteArray> value) {
        m_dateSet = true;
        m_date = std::move(value);
    }
    // "server_info"."timestamp_now" of the login reply; by default the real time.
    void setServerTimestamp(std::optional<qint64> secs) {
        m_tsSet = true;
        m_timestamp = secs;
    }

    // Catalogue data: the body served for one action (as raw bytes).
    void setAction(const QString &action, QByteArray body) { m_actions.insert(action, std::move(body)); }
    // All six parts from the generator (other actions keep their data).
    void useGeneratedCatalog(const CatalogSizes &sizes);
    void useCatalog(const GeneratedCatalog &catalog);
    // Detail and guide replies for one id; without one, a generated reply is served.
    void setSeriesInfo(const QString &seriesId, QByteArray body) { m_seriesInfo.insert(seriesId, std::move(body)); }
    void setVodInfo(const QString &vodId, QByteArray body) { m_vodInfo.insert(vodId, std::move(body)); }
    // Without one, the short guide runs from the half hour before now and the
    // full guide (get_simple_data_table) over kFullGuideDays around now.
    void setEpg(const QString &streamId, QByteArray body) { m_epg.insert(streamId, std::move(body)); }
    static constexpr int kFullGuideDays = 6;

    // Stream addresses (/live/..., /movie/..., /series/..., /u/p/id, timeshift):
    // by default 200 with a few bytes of MPEG-TS; a handler may answer instead.
    void setStreamHandler(std::function<ServedReply(const ServedRequest &)> handler) {
        m_streamHandler = std::move(handler);
    }

    // Every art address of the generated data, in every player API reply (the
    // lists, the details, the guide), points at `base` + "/img/" + its path;
    // empty: the generator's own hosts, which are not on this machine.
    void pointArtAt(const QString &base) { m_artBase = base; }

    void setFault(const QString &action, PeerFault fault) { m_faults.insert(action, std::move(fault)); }
    void clearFault(const QString &action) { m_faults.remove(action); }
    void clearFaults() { m_faults.clear(); }

    const QList<ServedRequest> &requests() const { return m_http.requests(); }
    void clearRequests() { m_http.clearRequests(); }
    // Player API requests seen for an action ("" for the login).
    int count(const QString &action) const;
    LoopbackHttpServer &http() { return m_http; }

    // The login reply body for an outcome (for tests that check it).
    QByteArray loginBody(PeerAuth auth) const;

private:
    ServedReply handle(const ServedRequest &req);
    ServedReply api(const ServedRequest &req);
    ServedReply stream(const ServedRequest &req);
    std::optional<ServedReply> applyFault(const QString &key, ServedReply normal, bool isList);
    void stampDate(ServedReply &reply) const;

    LoopbackHttpServer m_http;
    QString m_user = QStringLiteral("viewer");
    QString m_pass = QStringLiteral("s3cret");
    PeerAuth m_auth = PeerAuth::ok;
    bool m_dateSet = false;
    std::optional<QByteArray> m_date;
    bool m_tsSet = false;
    std::optional<qint64> m_timestamp;
    QHash<QString, QByteArray> m_actions;
    QHash<QString, QByteArray> m_seriesInfo, m_vodInfo, m_epg;
    QHash<QString, PeerFault> m_faults;
    std::function<ServedReply(const ServedRequest &)> m_streamHandler;
    QString m_artBase;
};
