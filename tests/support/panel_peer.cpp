/*
 * Plays the panel's API on loopback servers, one for each base, and makes the keys and certificate
 * that go with it. A request reaches handle(), which opens its body, logs the call, picks the
 * script for its path or data and builds the reply, sealed for v2 paths and plain JSON otherwise.
 * Scripts, call logs and file handlers belong to one base, while the envelope and its clock offset
 * are shared by all of them. The index that addBase() returns selects the base in the other calls
 * and is not range-checked there.
 */
#include "support/panel_peer.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QFile>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

using nlohmann::ordered_json;

// Makes a fresh P-256 key for each signer and exports its public point as two coordinates. On
// failure the key is null, both coordinates stay empty and sign() returns an empty string.
TestBrandSigner::TestBrandSigner() {
    m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!m_key) return;
    unsigned char point[65];
    size_t len = 0;
    // An uncompressed point is 65 bytes: a format byte, then X and Y of 32 bytes each, hence the
    // offsets 1 and 33 below. Another length means another encoding and is refused.
    if (EVP_PKEY_get_octet_string_param(m_key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point, sizeof point, &len) != 1 ||
        len != 65) {
        EVP_PKEY_free(m_key);
        m_key = nullptr;
        return;
    }
    // The base64url form without padding that JSON web keys use; 32 bytes become 43 characters.
    const auto url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    m_x = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(point) + 1, 32).toBase64(url));
    m_y = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(point) + 33, 32).toBase64(url));
}

TestBrandSigner::~TestBrandSigner() { EVP_PKEY_free(m_key); }

// Signs with ECDSA over SHA-256 and returns base64 of the raw 64 bytes, r then s. OpenSSL delivers
// the signature as DER, whose length varies, so it is taken apart and laid out again at fixed
// width.
QString TestBrandSigner::sign(const QByteArray &bytes) const {
    if (!m_key) return {};
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    // Room to spare: a DER signature for P-256 is at most 72 bytes.
    unsigned char der[128];
    size_t derLen = sizeof der;
    const bool signedOk = md && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, m_key) == 1 &&
                          EVP_DigestSign(md, der, &derLen, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                         size_t(bytes.size())) == 1;
    EVP_MD_CTX_free(md);
    if (!signedOk) return {};
    const unsigned char *p = der;
    ECDSA_SIG *sig = d2i_ECDSA_SIG(nullptr, &p, long(derLen));
    if (!sig) return {};
    QByteArray raw(64, '\0');
    // Pads on the left with zeros to 32 bytes; without that a small r or s would come out short
    // and misplace the value.
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char *>(raw.data()), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char *>(raw.data()) + 32, 32);
    // r and s were borrowed from the signature object, so it is freed only after both are copied.
    ECDSA_SIG_free(sig);
    return QString::fromLatin1(raw.toBase64());
}

// One address of the panel with its own server, scripts and log. The path tables for v2 and plain
// calls are separate, so the same path can answer differently on each. Bases are held by pointer
// because each server's handler keeps the address of its base while the list grows.
struct PanelPeer::Base {
    LoopbackHttpServer server;
    bool knowsV2 = true;
    bool knowsPlain = true;
    QHash<QString, PanelScript> v2;
    QHash<QString, PanelScript> plain;
    QList<PanelPeerCall> calls;
    // A script chosen by a value inside the opened data; it takes precedence over the path's own
    // script.
    struct When {
        QString path;
        std::string field;
        ordered_json value;
        PanelScript script;
    };
    QList<When> when;
    LoopbackHttpServer::Handler files;
};

namespace {
QByteArray dumpBytes(const ordered_json &j) {
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Parses without exceptions: malformed input gives a discarded value, which is not an object, so
// handle() leaves such a plain call unopened.
ordered_json parseBytes(const QByteArray &b) {
    return ordered_json::parse(b.constData(), b.constData() + b.size(), nullptr, false);
}

// Carries the script's transport faults over to the reply, where the HTTP server acts on them.
// Location is added whatever the status is.
ServedReply withFaults(ServedReply r, const PanelScript &s) {
    r.delayMs = s.delayMs;
    r.trickleBytes = s.trickleBytes;
    r.trickleMs = s.trickleMs;
    r.hang = s.hang;
    r.dropConnection = s.dropConnection;
    r.resetConnection = s.resetConnection;
    r.truncate = s.truncate;
    r.gate = s.gate;
    if (!s.location.isEmpty()) r.withHeader("Location", s.location);
    return r;
}
} // namespace

// Made once per process with the openssl command and then shared. A failure is kept as well: ok
// stays false and later calls do not try again.
const TestCertificate &testCertificate() {
    static const TestCertificate cert = [] {
        TestCertificate out;
        QTemporaryDir dir;
        if (!dir.isValid()) return out;
        const QString key = dir.filePath("key.pem");
        const QString crt = dir.filePath("cert.pem");
        QProcess p;
        // The address has to be in subjectAltName, since clients connect by IP and check the
        // certificate against it.
        p.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                            "-keyout", key, "-out", crt, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                            "subjectAltName=IP:127.0.0.1"});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) return out;
        QFile kf(key), cf(crt);
        if (!kf.open(QIODevice::ReadOnly) || !cf.open(QIODevice::ReadOnly)) return out;
        const QSslKey sslKey(kf.readAll(), QSsl::Ec);
        const QList<QSslCertificate> certs = QSslCertificate::fromData(cf.readAll());
        if (sslKey.isNull() || certs.isEmpty()) return out;
        out.server = QSslConfiguration::defaultConfiguration();
        out.server.setLocalCertificate(certs.first());
        out.server.setPrivateKey(sslKey);
        // The server asks for no client certificate.
        out.server.setPeerVerifyMode(QSslSocket::VerifyNone);
        out.client = QSslConfiguration::defaultConfiguration();
        // Replaces the client's list of authorities with this one self-signed certificate, so a
        // client with this configuration accepts the test servers but no public ones.
        out.client.setCaCertificates(certs);
        out.ok = true;
        return out;
    }();
    return cert;
}

PanelPeer::PanelPeer(QObject *parent) : QObject(parent), m_envelope(std::make_unique<PanelEnvelope>()) {}

PanelPeer::~PanelPeer() = default;

// Returns the new base's index, or -1 when the certificate or the listener failed; nothing is
// added then, so the existing indexes stay as they were.
int PanelPeer::addBase(bool tls) {
    auto b = std::make_unique<Base>();
    Base *raw = b.get();
    raw->server.setHandler([this, raw](const ServedRequest &req) { return handle(*raw, req); });
    bool ok = false;
    if (tls) {
        const TestCertificate &cert = testCertificate();
        ok = cert.ok && raw->server.startTls(cert.server);
    } else {
        ok = raw->server.start();
    }
    if (!ok) return -1;
    m_bases.push_back(std::move(b));
    return int(m_bases.size()) - 1;
}

// The "/api" belongs to the base address, so paths given to the script calls start after it, as in
// "/ping".
QString PanelPeer::base(int index) const { return m_bases[size_t(index)]->server.baseUrl() + "/api"; }

QStringList PanelPeer::bases() const {
    QStringList out;
    for (size_t i = 0; i < m_bases.size(); ++i) out << base(int(i));
    return out;
}

LoopbackHttpServer &PanelPeer::server(int index) { return m_bases[size_t(index)]->server; }
void PanelPeer::setKnowsV2(int index, bool knows) { m_bases[size_t(index)]->knowsV2 = knows; }
void PanelPeer::serveFiles(int index, LoopbackHttpServer::Handler handler) {
    m_bases[size_t(index)]->files = std::move(handler);
}
void PanelPeer::setKnowsPlain(int index, bool knows) { m_bases[size_t(index)]->knowsPlain = knows; }

// Each table gets its own copy of the script, but a gate in it is shared, so opening it releases
// the replies of both.
void PanelPeer::script(int index, const QString &path, PanelScript s) {
    scriptV2(index, path, s);
    scriptPlain(index, path, std::move(s));
}
void PanelPeer::scriptV2(int index, const QString &path, PanelScript s) { m_bases[size_t(index)]->v2[path] = std::move(s); }
void PanelPeer::scriptPlain(int index, const QString &path, PanelScript s) {
    m_bases[size_t(index)]->plain[path] = std::move(s);
}

void PanelPeer::scriptWhen(int index, const QString &path, const std::string &field, ordered_json value,
                           PanelScript s) {
    auto &when = m_bases[size_t(index)]->when;
    // The same path, field and value replace the earlier script in its old position; any other
    // combination is appended.
    for (auto &w : when) {
        if (w.path == path && w.field == field && w.value == value) {
            w.script = std::move(s);
            return;
        }
    }
    when.append(Base::When{path, field, std::move(value), std::move(s)});
}

// Grouped by base in index order, so calls to different bases do not appear in order of time.
QList<PanelPeerCall> PanelPeer::callsTo(const QString &path) const {
    QList<PanelPeerCall> out;
    for (const auto &b : m_bases)
        for (const auto &c : b->calls)
            if (c.path == path) out.append(c);
    return out;
}

ordered_json sportsReply(ordered_json data, ordered_json meta) {
    ordered_json body = {{"status", "ok"}, {"data", std::move(data)}};
    // A null meta leaves the key out entirely instead of sending "meta": null.
    if (!meta.is_null()) body["meta"] = std::move(meta);
    return body;
}

ordered_json panelErrorReply(const std::string &code) {
    ordered_json body = {{"status", "error"}};
    if (!code.empty()) body["code"] = code;
    return body;
}

ordered_json personSearchReply(ordered_json movies, ordered_json series, bool available) {
    return {{"status", "ok"},
            {"data", {{"available", available}, {"movies", std::move(movies)}, {"series", std::move(series)}}}};
}

const QList<PanelPeerCall> &PanelPeer::calls(int index) const { return m_bases[size_t(index)]->calls; }

int PanelPeer::totalCalls() const {
    int n = 0;
    for (const auto &b : m_bases) n += int(b->calls.size());
    return n;
}

void PanelPeer::clearCalls() {
    for (auto &b : m_bases) b->calls.clear();
}

// Moves the time reported by clock-skew errors and the envelope's offset together, so that they
// agree: with 600, the error's default server_time is now + 600.
void PanelPeer::setClockAhead(qint64 secs) {
    m_ahead = secs;
    m_envelope->setClockOffset(secs);
}

QSslConfiguration PanelPeer::clientSsl() const { return testCertificate().client; }

// Requests outside "/api/" go to the file handler if there is one, whatever their method; they are
// not logged as calls. The rest must be POST.
ServedReply PanelPeer::handle(Base &b, const ServedRequest &req) {
    const ServedReply notFound = ServedReply::json(R"({"status":"error","code":"not_found"})", 404);
    if (!req.path.startsWith("/api/") && b.files) return b.files(req);
    if (req.method != "POST" || !req.path.startsWith("/api/")) return notFound;
    // Strips "/api" and then "/v2", so "/api/v2/ping" and "/api/ping" are both logged and scripted
    // as "/ping", told apart by call.v2.
    QString path = req.path.mid(4);
    PanelPeerCall call;
    call.v2 = path.startsWith("/v2/");
    if (call.v2) path = path.mid(3);
    call.path = path;
    call.sent = parseBytes(req.body);
    call.contentType = req.header("content-type");

    if (call.v2) {
        // A v2 body counts as opened only if the envelope decrypts it, finds no clock skew and
        // holds "data". A plain one needs "data" and "non_encrypted" equal to 1.
        if (const auto opened = m_envelope->decrypt(QString::fromUtf8(req.body));
            opened && !opened->isClockSkew() && opened->data.contains("data")) {
            call.opened = true;
            call.data = opened->data["data"];
        }
    } else if (call.sent.is_object() && call.sent.contains("data") && call.sent.contains("non_encrypted") &&
               call.sent["non_encrypted"] == 1) {
        call.opened = true;
        call.data = call.sent["data"];
    }
    // Logged before a script is looked up, so calls that end in 404, 400 or a skew error are
    // counted too.
    b.calls.append(call);

    auto &table = call.v2 ? b.v2 : b.plain;
    PanelScript *keyed = nullptr;
    // There is no early exit, so when several entries match, the last one in the list wins.
    for (auto &w : b.when)
        if (w.path == path && call.data.is_object() && call.data.contains(w.field) && call.data[w.field] == w.value)
            keyed = &w.script;
    // A base that does not know the call's kind answers 404 even if a script matches. The check
    // also keeps table[path] below from inserting an empty script.
    if ((call.v2 && !b.knowsV2) || (!call.v2 && !b.knowsPlain) || (!keyed && !table.contains(path))) return notFound;
    PanelScript &s = keyed ? *keyed : table[path];

    // Counts down in the stored script itself: with 2, two calls get the 401 and the third gets
    // the scripted reply. This comes before the check for an opened body, so a v2 call that could
    // not be opened gets the skew answer as well.
    if (call.v2 && s.clockSkews > 0) {
        --s.clockSkews;
        ordered_json skew = {{"status", "error"}, {"code", "clock_skew"}};
        skew["server_time"] = s.serverTime.is_null() ? ordered_json(PanelEnvelope::nowSeconds() + m_ahead) : s.serverTime;
        return withFaults(ServedReply::json(dumpBytes(skew), 401), s);
    }
    // Sent without the script's faults, so a delay or gate does not apply to a refused body.
    if (!call.opened) return ServedReply::json(R"({"status":"error","code":"bad_request"})", 400);

    ServedReply r;
    r.status = s.status;
    r.headers.append(std::make_pair(QByteArray("Content-Type"), s.contentType));
    // Raw bytes go out as they are, unsealed even on v2; otherwise a respond function takes
    // precedence over the fixed body.
    if (s.raw) {
        r.body = *s.raw;
    } else {
        const ordered_json object = s.respond ? s.respond(call.data) : s.body;
        if (call.v2) {
            // Shifts the shared envelope's clock for this one reply and then restores it, since
            // later requests on any base use the same offset.
            const qint64 keep = m_envelope->clockOffset();
            m_envelope->setClockOffset(keep + s.sealShiftSecs);
            r.body = dumpBytes(m_envelope->encrypt(object));
            m_envelope->setClockOffset(keep);
        } else {
            r.body = dumpBytes(object);
        }
    }
    return withFaults(r, s);
}
