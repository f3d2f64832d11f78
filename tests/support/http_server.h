#pragma once
// A small real HTTP/1.1 server on 127.0.0.1 for tests, benchmarks and tools.
// Plain or TLS (QSslServer); the handler decides each reply, including faults.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

struct ServedRequest {
    QByteArray method;
    QByteArray target;                 // path with query, as sent
    QString path;                      // decoded path only
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// Holds the replies that carry it until opened, so a test can keep a request
// in flight for as long as it needs.
class ReplyGate {
public:
    void open();
    bool isOpen() const { return m_open; }
    int held() const { return int(m_waiting.size()); }
    void hold(std::function<void()> send) { m_waiting.push_back(std::move(send)); }

private:
    bool m_open = false;
    std::vector<std::function<void()>> m_waiting;
};

struct ServedReply {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;          // wait before sending anything
    int trickleBytes = 0;     // >0: send the body in chunks of this size ...
    int trickleMs = 0;        // ... with this pause between chunks
    bool hang = false;        // send the headers and half the body, then stall forever
    bool dropConnection = false;  // close without any reply
    bool resetConnection = false; // reset the connection (TCP RST) without any reply
    bool truncate = false;    // announce the full length, send half, close
    std::shared_ptr<ReplyGate> gate;  // sent only once the gate is open

    static ServedReply json(const QByteArray &body, int status = 200);
    static ServedReply text(const QByteArray &body, int status = 200,
                            const QByteArray &contentType = "text/plain; charset=utf-8");
    // A file as a media server sends it: the part a Range header asks for (206,
    // or 416 past the end), else the whole body; seekable either way.
    static ServedReply ranged(const ServedRequest &req, const QByteArray &body, const QByteArray &contentType);
    ServedReply &withHeader(const QByteArray &k, const QByteArray &v) {
        headers.append(std::make_pair(k, v));
        return *this;
    }
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ServedReply(const ServedRequest &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Listens on an ephemeral port of 127.0.0.1 (or `port` when given).
    bool start(quint16 port = 0);
    bool startTls(const QSslConfiguration &config, quint16 port = 0);
    void stop();

    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:PORT" or "https://..."
    bool isTls() const { return m_tls; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<ServedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    int openConnections() const;

private:
    void accept(QTcpSocket *socket);
    void onData(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const ServedRequest &req);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    Handler m_handler;
    QList<ServedRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
};
