#pragma once
// A loopback reseller panel: one real server per base address on 127.0.0.1
// (https bases over TLS with a certificate made at start, trusted only by
// clientSsl()). Each base answers "/api/v2/<path>" (opens the sealed request,
// seals the reply) and "/api/<path>" (plain), scripted per path; it records
// every request with its opened body.

#include "panel/panel_envelope.h"
#include "support/http_server.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct PanelScript {
    int status = 200;
    nlohmann::ordered_json body = {{"status", "success"}};  // the reply object
    // Builds the reply object from the request's "data" instead of `body`.
    std::function<nlohmann::ordered_json(const nlohmann::ordered_json &data)> respond;
    std::optional<QByteArray> raw;  // these bytes as they are instead of a (sealed) object
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray location;            // Location header, for 3xx statuses
    int clockSkews = 0;             // this many sealed requests get a clock-skew reply first
    nlohmann::ordered_json serverTime;  // its "server_time"; null: the panel's clock as a number
    qint64 sealShiftSecs = 0;       // moves the sealed reply's time
    // Faults of the exchange (LoopbackHttpServer).
    int delayMs = 0;
    int trickleBytes = 0;
    int trickleMs = 0;
    bool hang = false;
    bool dropConnection = false;
    bool resetConnection = false;
    bool truncate = false;
    std::shared_ptr<ReplyGate> gate;  // the reply waits until the gate opens

    static PanelScript reply(nlohmann::ordered_json body, int status = 200) {
        PanelScript s;
        s.body = std::move(body);
        s.status = status;
        return s;
    }
};

struct PanelPeerCall {
    QString path;                // the panel path, e.g. "/ping"
    bool v2 = false;             // came on the sealed route
    bool opened = false;         // the sealed envelope opened, or the plain body parsed
    nlohmann::ordered_json data; // the request body under "data"
    nlohmann::ordered_json sent; // the JSON as it came (envelope or plain form)
    QByteArray contentType;
};

class PanelPeer : public QObject {
    Q_OBJECT
public:
    explicit PanelPeer(QObject *parent = nullptr);
    ~PanelPeer() override;

    // Starts one more base; answers its index (-1 when it cannot start).
    int addBase(bool tls = false);
    QString base(int index) const;  // "http(s)://127.0.0.1:PORT/api"
    QStringList bases() const;
    LoopbackHttpServer &server(int index);

    // A base that does not know version 2 answers 404 on every sealed path.
    void setKnowsV2(int index, bool knows);
    void setKnowsPlain(int index, bool knows);
    // The same script on both routes, or on one of them. Unscripted paths answer 404.
    void script(int index, const QString &path, PanelScript s);
    void scriptV2(int index, const QString &path, PanelScript s);
    void scriptPlain(int index, const QString &path, PanelScript s);

    // Answers the base's requests outside "/api/" (files such as update
    // downloads); without a handler they get 404 and are not recorded as calls.
    void serveFiles(int index, LoopbackHttpServer::Handler handler);

    // A script for the requests of `path` whose body has `field` equal to
    // `value` (the "/sports" queries by "op"); it goes before the path's own.
    void scriptWhen(int index, const QString &path, const std::string &field, nlohmann::ordered_json value,
                    PanelScript s);

    const QList<PanelPeerCall> &calls(int index) const;
    // Every base's calls of one path (both routes), in the order of the bases.
    QList<PanelPeerCall> callsTo(const QString &path) const;
    int count(const QString &path) const { return int(callsTo(path).size()); }
    int totalCalls() const;
    void clearCalls();

    // The panel's clock runs this many seconds ahead of the device's.
    void setClockAhead(qint64 secs);
    // The panel's own envelope (the build's keys).
    PanelEnvelope &envelope() { return *m_envelope; }

    // Trusts only the peer's certificate.
    QSslConfiguration clientSsl() const;

private:
    struct Base;
    ServedReply handle(Base &b, const ServedRequest &req);

    std::vector<std::unique_ptr<Base>> m_bases;
    std::unique_ptr<PanelEnvelope> m_envelope;
    qint64 m_ahead = 0;
};

// Reply bodies of the panel's data calls.
// "/sports": {"status": "ok", "data": ..., "meta": ...}; a null meta is left out.
nlohmann::ordered_json sportsReply(nlohmann::ordered_json data, nlohmann::ordered_json meta = {{"ttl", 60}});
// {"status": "error", "code": ...}; an empty code is left out.
nlohmann::ordered_json panelErrorReply(const std::string &code);
// "/person_search": {"status": "ok", "data": {"available": ..., "movies": [...], "series": [...]}};
// picks as [{"id", "title", "original_title", "year"}].
nlohmann::ordered_json personSearchReply(nlohmann::ordered_json movies, nlohmann::ordered_json series,
                                         bool available = true);

// A P-256 key made at test time with the OpenSSL API, signing brand
// descriptions the way the publisher does (base64 of r and s, 32 bytes each).
class TestBrandSigner {
public:
    TestBrandSigner();
    ~TestBrandSigner();
    TestBrandSigner(const TestBrandSigner &) = delete;
    TestBrandSigner &operator=(const TestBrandSigner &) = delete;
    bool ok() const { return m_key != nullptr; }
    QString x() const { return m_x; }  // unpadded base64url
    QString y() const { return m_y; }
    QString sign(const QByteArray &bytes) const;

private:
    struct evp_pkey_st *m_key = nullptr;
    QString m_x;
    QString m_y;
};

// A self-signed certificate for 127.0.0.1 made with the openssl command line,
// once per process; empty configurations when that fails.
struct TestCertificate {
    QSslConfiguration server;
    QSslConfiguration client;
    bool ok = false;
};
const TestCertificate &testCertificate();
