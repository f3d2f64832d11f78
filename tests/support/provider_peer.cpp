/*
 * Answers player API, playlist and stream requests for tests from one HTTP handler. handle() picks
 * the route by path, api() or stream() builds the normal reply from the login state and the stored
 * bodies, and applyFault() may then bend or replace it. The Date header goes on last, so replies
 * altered by a fault get it too. Setters take effect on the next request, because each reply is
 * built when its request comes in.
 */
#include "support/provider_peer.h"

#include "provider/xtream_http_date.h"

#include <QDateTime>
#include <QTimeZone>

namespace {
// Used as a set: only the keys are read. They decide which bodies start as "[]", which a catalogue
// replaces, and which wrong type a WrongType fault sends.
const QHash<QString, bool> &listActions() {
    // Actions whose reply is a JSON array (the rest answer an object).
    static const QHash<QString, bool> actions = {
        {QStringLiteral("get_live_streams"), true},    {QStringLiteral("get_live_categories"), true},
        {QStringLiteral("get_vod_categories"), true},  {QStringLiteral("get_series_categories"), true},
        {QStringLiteral("get_vod_streams"), true},     {QStringLiteral("get_series"), true},
    };
    return actions;
}

// Breaks the text in two ways, so a body without any é still ends up malformed.
QByteArray breakUtf8(QByteArray body) {
    body.replace("\xC3\xA9", "\xE9");  // Latin-1 é, as misconfigured servers send it
    const qsizetype at = body.indexOf("\":\"");
    // The bytes go just inside the first string value, leaving the JSON structure whole. 0xFF
    // never occurs in UTF-8, and 0xC3 needs a continuation byte, which "(" is not. A body with no
    // such value, such as "[]", gets a stray 0xFF at its end.
    if (at >= 0) body.insert(at + 3, "\xFF\xC3(");
    else body.append("\xFF");
    return body;
}

// 64 null packets of 188 bytes, 12032 bytes in all: sync byte 0x47, PID 0x1FFF, payload only. The
// continuity counter is the low four bits of the index, so packet 17 carries 0x11.
QByteArray tsPackets() {
    QByteArray b;
    for (int i = 0; i < 64; ++i) {
        QByteArray packet(188, char(0xFF));
        packet[0] = 0x47;
        packet[1] = 0x1F;
        packet[2] = char(0xFF);
        packet[3] = char(0x10 | (i & 0x0F));
        b += packet;
    }
    return b;
}
} // namespace

// Each list starts as an empty array, so a peer without a catalogue still answers the list actions
// with valid JSON.
ProviderPeer::ProviderPeer(QObject *parent) : QObject(parent) {
    m_http.setHandler([this](const ServedRequest &req) { return handle(req); });
    for (const QString &action : listActions().keys()) m_actions.insert(action, "[]");
}

// The handler reads members that are destroyed before m_http, so the server stops while they still
// exist.
ProviderPeer::~ProviderPeer() { stop(); }

bool ProviderPeer::start(quint16 port) { return m_http.start(port); }
void ProviderPeer::stop() { m_http.stop(); }

void ProviderPeer::setCredentials(const QString &username, const QString &password) {
    m_user = username;
    m_pass = password;
}

QString ProviderPeer::listUrl() const {
    return baseUrl() + QStringLiteral("/get.php?username=") + m_user + QStringLiteral("&password=") + m_pass +
           QStringLiteral("&type=m3u_plus&output=ts");
}

void ProviderPeer::useGeneratedCatalog(const CatalogSizes &sizes) { useCatalog(generateCatalog(sizes)); }

void ProviderPeer::useCatalog(const GeneratedCatalog &catalog) {
    for (const QString &action : listActions().keys()) m_actions.insert(action, catalog.forAction(action));
}

// A request without an action yields an empty value, so "" counts the logins. Playlist and stream
// requests are left out by the path test.
int ProviderPeer::count(const QString &action) const {
    int n = 0;
    for (const ServedRequest &r : m_http.requests())
        if (r.path == u"/player_api.php" && r.query.queryItemValue(QStringLiteral("action")) == action) ++n;
    return n;
}

QByteArray ProviderPeer::loginBody(PeerAuth auth) const {
    if (auth == PeerAuth::refused) return R"({"user_info":{"auth":0}})";
    if (auth == PeerAuth::notAList)
        return "<!DOCTYPE html><html><head><title>Welcome</title></head><body><h1>It works!</h1></body></html>";
    // ok and down both read "Active"; down takes effect in api() and stream(), not in this body.
    const char *status = auth == PeerAuth::expired ? "Expired"
                         : auth == PeerAuth::banned ? "Banned"
                         : auth == PeerAuth::disabled ? "Disabled"
                                                      : "Active";
    // exp_date lies 90 days ahead for every status, so an expired account shows only in the status
    // text.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 ts = m_tsSet ? m_timestamp.value_or(0) : now;
    QByteArray body = "{\"user_info\":{\"username\":\"" + m_user.toUtf8() + "\",\"password\":\"" + m_pass.toUtf8() +
                      "\",\"message\":\"Welcome\",\"auth\":1,\"status\":\"" + status +
                      "\",\"exp_date\":\"" + QByteArray::number(now + 86400 * 90) +
                      "\",\"is_trial\":\"0\",\"active_cons\":\"0\",\"created_at\":\"1600000000\","
                      "\"max_connections\":\"1\",\"allowed_output_formats\":[\"m3u8\",\"ts\",\"rtmp\"]},"
                      "\"server_info\":{\"url\":\"127.0.0.1\",\"port\":\"" +
                      QByteArray::number(port()) +
                      "\",\"https_port\":\"443\",\"server_protocol\":\"http\",\"rtmp_port\":\"8880\","
                      "\"timezone\":\"UTC\"";
    // A server time set to none leaves out both time fields. Otherwise both come from ts and
    // agree: 0 gives "1970-01-01 00:00:00", in UTC as the timezone field says.
    if (!m_tsSet || m_timestamp)
        body += ",\"timestamp_now\":" + QByteArray::number(ts) + ",\"time_now\":\"" +
                QDateTime::fromSecsSinceEpoch(ts, QTimeZone::utc()).toString("yyyy-MM-dd HH:mm:ss").toLatin1() + "\"";
    body += "}}";
    return body;
}

void ProviderPeer::stampDate(ServedReply &reply) const {
    if (m_dateSet && !m_date) return;
    reply.withHeader("Date", m_dateSet ? *m_date : formatHttpDate(QDateTime::currentMSecsSinceEpoch()));
}

namespace {
// The generator writes slashes escaped, as PHP's json_encode does.
QByteArray pointArt(QByteArray json, const QString &base) {
    // The new prefix is escaped like the text it replaces. Only the host part changes, so each
    // picture keeps its own path after "/img/".
    const QByteArray here = (base + QStringLiteral("/img/")).toUtf8().replace("/", "\\/");
    json.replace("http:\\/\\/img.provider.example\\/", here);
    json.replace("https:\\/\\/image.tmdb.example\\/", here);
    return json;
}
} // namespace

ServedReply ProviderPeer::handle(const ServedRequest &req) {
    ServedReply reply;
    if (req.path == u"/player_api.php") {
        reply = api(req);
        // Runs after the faults, so a body set by a fault has its art addresses moved as well.
        if (!m_artBase.isEmpty()) reply.body = pointArt(std::move(reply.body), m_artBase);
    } else if (req.path == u"/get.php") {
        reply = ServedReply::text("#EXTM3U\n", 200, "audio/x-mpegurl");
    } else {
        reply = stream(req);
    }
    stampDate(reply);
    return reply;
}

// Takes the reply by value, as api() may need the same one for a second key. No value means the
// caller goes on with the normal reply.
std::optional<ServedReply> ProviderPeer::applyFault(const QString &key, ServedReply normal, bool isList) {
    auto it = m_faults.find(key);
    if (it == m_faults.end()) return std::nullopt;
    // Copied first, because the entry may be erased on the next line. With count(2) the first
    // request leaves 1, the second erases the entry and is still faulted, and the third is normal.
    // The default -1 is never counted down.
    PeerFault f = *it;
    if (f.times > 0 && --it->times == 0) m_faults.erase(it);

    ServedReply r = std::move(normal);
    switch (f.kind) {
    // Uses up a count like the others, but lets the "*" fault apply.
    case PeerFault::None: return std::nullopt;
    case PeerFault::RateLimited:
        r = ServedReply::text("Too Many Requests", 429);
        if (f.retryAfter) r.withHeader("Retry-After", *f.retryAfter);
        return r;
    case PeerFault::Status: {
        const QByteArray body = !f.body.isEmpty() ? f.body : f.status == 403 ? QByteArray("Blocked")
                                                                              : QByteArray("Error");
        return ServedReply::text(body, f.status);
    }
    case PeerFault::Blocked: return ServedReply::text("Blocked", 200, "text/html");
    case PeerFault::Slow: r.delayMs = f.delayMs; return r;
    case PeerFault::Trickle:
        r.trickleBytes = 64;
        // At least 1 ms, so a trickle made without a delay still pauses between pieces.
        r.trickleMs = qMax(1, f.delayMs);
        return r;
    case PeerFault::Hang: r.hang = true; return r;
    case PeerFault::Truncated: r.truncate = true; return r;
    case PeerFault::Drop: r.dropConnection = true; return r;
    case PeerFault::InvalidUtf8: r.body = breakUtf8(r.body); return r;
    case PeerFault::Empty: r.body.clear(); return r;
    case PeerFault::WrongType: r.body = isList ? "{}" : "[]"; return r;
    case PeerFault::Html:
        return ServedReply::text("<html><body><h1>502 Bad Gateway</h1></body></html>", 200, "text/html");
    case PeerFault::Body: return ServedReply::text(f.body, f.status ? f.status : 200, "application/json");
    }
    return std::nullopt;
}

ServedReply ProviderPeer::api(const ServedRequest &req) {
    const QString action = req.query.queryItemValue(QStringLiteral("action"));
    const bool isList = listActions().contains(action);
    const bool known = m_user == req.query.queryItemValue(QStringLiteral("username")) &&
                       m_pass == req.query.queryItemValue(QStringLiteral("password"));

    // The order decides: down beats wrong credentials, and those beat the action. Expired, banned,
    // disabled and notAList change only the login reply; the other actions keep serving data.
    ServedReply normal;
    if (m_auth == PeerAuth::down) {
        normal.dropConnection = true;
    } else if (!known || m_auth == PeerAuth::refused) {
        normal = ServedReply::json(loginBody(PeerAuth::refused));
    } else if (action.isEmpty()) {
        normal = m_auth == PeerAuth::notAList ? ServedReply::text(loginBody(m_auth), 200, "text/html")
                                              : ServedReply::json(loginBody(m_auth));
    } else if (isList) {
        normal = ServedReply::json(m_actions.value(action));
    } else if (action == u"get_series_info") {
        const QString id = req.query.queryItemValue(QStringLiteral("series_id"));
        // Tested by presence rather than content, so an empty body set for an id is served as it
        // is.
        normal = ServedReply::json(m_seriesInfo.contains(id) ? m_seriesInfo.value(id)
                                                             : generateSeriesInfo(id.toInt()));
    } else if (action == u"get_vod_info") {
        const QString id = req.query.queryItemValue(QStringLiteral("vod_id"));
        normal = ServedReply::json(m_vodInfo.contains(id) ? m_vodInfo.value(id) : generateVodInfo(id.toInt()));
    } else if (action == u"get_short_epg" || action == u"get_simple_data_table") {
        const QString id = req.query.queryItemValue(QStringLiteral("stream_id"));
        const bool full = action == u"get_simple_data_table";
        // The short guide from the half hour before now; the full one from three days back to three days on.
        const int limit = full ? kFullGuideDays * 48 : req.query.queryItemValue(QStringLiteral("limit")).toInt();
        // Rounds down to the half hour: 1700000000 becomes 1699999200. The short guide then starts
        // at 1699997400, the full one at 1699740000 with 6 * 48 = 288 entries asked for. A missing
        // limit reads as 0 and is raised to 1.
        const qint64 halfHour = QDateTime::currentSecsSinceEpoch() / 1800 * 1800;
        const qint64 start = full ? halfHour - qint64(kFullGuideDays / 2) * 86400 : halfHour - 1800;
        normal = ServedReply::json(m_epg.contains(id) ? m_epg.value(id) : generateEpg(id.toInt(), qMax(1, limit), start));
    } else if (m_actions.contains(action)) {
        normal = ServedReply::json(m_actions.value(action));
    } else {
        normal = ServedReply::json("[]");
    }

    // The action's own fault wins, and "*" is then neither applied nor counted down. Faults also
    // act on down and refused replies: a status fault replaces a dropped connection, while a slow
    // one keeps it.
    if (auto r = applyFault(action.isEmpty() ? QString() : action, normal, isList)) return *r;
    if (auto r = applyFault(QStringLiteral("*"), normal, isList)) return *r;
    return normal;
}

ServedReply ProviderPeer::stream(const ServedRequest &req) {
    ServedReply normal;
    // A handler takes over the credential and login state checks as well; only the "stream" fault
    // still applies to its reply.
    if (m_streamHandler) {
        normal = m_streamHandler(req);
    } else {
        // "/live/U/P/7.ts" splits into four parts and "/U/P/7" into three, which tells where the
        // credentials sit. Other shapes leave both empty and get 401 unless the peer's own are
        // empty.
        const QStringList parts = req.path.split(u'/', Qt::SkipEmptyParts);
        QString user, pass;
        if (req.path == u"/streaming/timeshift.php") {
            user = req.query.queryItemValue(QStringLiteral("username"));
            pass = req.query.queryItemValue(QStringLiteral("password"));
        } else if (parts.size() == 4) {  // /live|movie|series/U/P/ID.ext
            user = parts[1];
            pass = parts[2];
        } else if (parts.size() == 3) {  // /U/P/ID
            user = parts[0];
            pass = parts[1];
        }
        if (user != m_user || pass != m_pass || m_auth == PeerAuth::refused) {
            normal = ServedReply::text("Unauthorized", 401);
        } else if (m_auth == PeerAuth::down) {
            normal.dropConnection = true;
        } else if (req.path.endsWith(u".m3u8")) {
            // The relative segment name resolves beside the playlist, so "/live/U/P/7.m3u8" leads
            // to "/live/U/P/seg0.ts", which passes the same check and gets the packets below.
            normal = ServedReply::text("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg0.ts\n",
                                       200, "application/vnd.apple.mpegurl");
        } else {
            normal = ServedReply::text(tsPackets(), 200, "video/mp2t");
        }
    }
    // The "*" key is not looked up here; it covers the player API alone.
    if (auto r = applyFault(QStringLiteral("stream"), normal, false)) return *r;
    return normal;
}
