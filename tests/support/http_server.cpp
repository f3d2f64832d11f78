/*
 * Serves HTTP on a loopback port, with the handler deciding each reply and its faults. accept()
 * collects a connection's bytes until a whole request is there, records it and passes it to
 * respond(), which writes the reply at once, after a delay or when a gate opens. A connection has
 * one request in progress at a time: ConnState::busy is set before respond() and cleared when the
 * reply is fully written, and requests that came meanwhile wait in the buffer. Everything runs on
 * the event loop of the server's thread, so that loop must spin for replies to go out.
 */
#include "support/http_server.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <utility>

namespace {
// A status without an entry still makes a well-formed status line: 418 goes out as "HTTP/1.1 418
// Status".
const char *reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// What one connection carries between reads: the bytes received but not yet taken as a request,
// and whether a reply is still owed. While busy is set, new bytes are only stored.
struct ConnState {
    QByteArray buffer;
    bool busy = false;
};
} // namespace

ServedReply ServedReply::json(const QByteArray &body, int status) {
    ServedReply r;
    r.status = status;
    r.body = body;
    r.headers.append(std::make_pair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return r;
}

ServedReply ServedReply::text(const QByteArray &body, int status, const QByteArray &contentType) {
    ServedReply r;
    r.status = status;
    r.body = body;
    r.headers.append(std::make_pair(QByteArray("Content-Type"), contentType));
    return r;
}

// Both ends of a range are inclusive: for a 10-byte body "bytes=2-5" gives 4 bytes, status 206 and
// "bytes 2-5/10".
ServedReply ServedReply::ranged(const ServedRequest &req, const QByteArray &body, const QByteArray &contentType) {
    const QByteArray range = req.header("range");
    if (range.startsWith("bytes=")) {
        const QList<QByteArray> se = range.mid(6).split('-');
        const qsizetype start = se.value(0).toLongLong();
        // An open end means up to the last byte, so "bytes=4-" of 10 bytes becomes 4 to 9. An end
        // past the body, as in "bytes=4-99", is cut to the same 9 below.
        qsizetype end = se.value(1).isEmpty() ? body.size() - 1 : se.value(1).toLongLong();
        end = qMin(end, body.size() - 1);
        if (start >= body.size() || start > end) {
            return ServedReply::text("", 416).withHeader("Content-Range", "bytes */" + QByteArray::number(body.size()));
        }
        ServedReply r = ServedReply::text(body.mid(start, end - start + 1), 206, contentType);
        r.withHeader("Accept-Ranges", "bytes")
            .withHeader("Content-Range", "bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) + '/' +
                                             QByteArray::number(body.size()));
        return r;
    }
    return ServedReply::text(body, 200, contentType).withHeader("Accept-Ranges", "bytes");
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent) {}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

bool LoopbackHttpServer::start(quint16 port) {
    // Starting again drops the earlier listener and its connections, but keeps the handler and the
    // recorded requests.
    stop();
    m_tls = false;
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *s = m_server->nextPendingConnection()) accept(s);
    });
    return m_server->listen(QHostAddress::LocalHost, port);
}

bool LoopbackHttpServer::startTls(const QSslConfiguration &config, quint16 port) {
    stop();
    m_tls = true;
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(config);
    // A client that connects and does not finish its handshake is given up after 5 s.
    server->setHandshakeTimeout(5000);
    QSslServer *raw = server.get();
    // For a QSslServer this signal comes after the handshake, so accept() gets sockets that
    // already deliver decrypted bytes. The raw pointer stays valid in the closure because the
    // connection ends with its sender.
    connect(raw, &QTcpServer::pendingConnectionAvailable, this, [this, raw] {
        while (QTcpSocket *s = raw->nextPendingConnection()) accept(s);
    });
    m_server = std::move(server);
    return m_server->listen(QHostAddress::LocalHost, port);
}

// The sockets are children of this object and not of the listener, so they are closed here one by
// one. Entries whose socket has already been deleted are null and are skipped.
void LoopbackHttpServer::stop() {
    for (auto &s : m_sockets)
        if (s) {
            // Cuts the readyRead handler first, so no further request is parsed from a socket that
            // is going away.
            s->disconnect(this);
            s->abort();
            s->deleteLater();
        }
    m_sockets.clear();
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
}

quint16 LoopbackHttpServer::port() const { return m_server ? m_server->serverPort() : 0; }

QString LoopbackHttpServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port());
}

int LoopbackHttpServer::openConnections() const {
    int n = 0;
    for (auto &s : m_sockets)
        if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

void LoopbackHttpServer::accept(QTcpSocket *socket) {
    // Takes the socket over from the QTcpServer, which would otherwise delete it together with
    // itself.
    socket->setParent(this);
    auto state = std::make_shared<ConnState>();
    // Only a borrowed pointer, for respond() to find the state. The readyRead closure below holds
    // the shared ownership.
    socket->setProperty("_conn", QVariant::fromValue<void *>(state.get()));
    m_sockets.append(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, state] {
        state->buffer += socket->readAll();
        if (state->busy) return;
        for (;;) {
            // Each round takes one complete request off the buffer. An incomplete head or body
            // leaves the buffer untouched, and the next read parses it again from the start.
            const int headEnd = state->buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            const QList<QByteArray> lines = state->buffer.left(headEnd).split('\n');
            ServedRequest req;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const int colon = line.indexOf(':');
                // Names are stored in lower case, as ServedRequest::header() looks them up. Lines
                // without a name before the colon are skipped, and of a repeated header the last
                // one stays.
                if (colon > 0) req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            const qsizetype length = req.headers.value("content-length").toLongLong();
            // A missing Content-Length counts as 0. With 80 bytes before the blank line and a
            // length of 20, the request is complete at 80 + 4 + 20 = 104 bytes; anything after
            // that belongs to the next one.
            if (state->buffer.size() < headEnd + 4 + length) return;
            req.body = state->buffer.mid(headEnd + 4, length);
            state->buffer.remove(0, headEnd + 4 + length);
            // The scheme and host are placeholders that let QUrl split the target: "/a%20b?x=1"
            // gives the path "/a b" and the query "x=1".
            const QUrl url(QString::fromLatin1("http://x") + QString::fromLatin1(req.target));
            req.path = url.path();
            req.query = QUrlQuery(url.query(QUrl::FullyEncoded));
            // Recorded before the handler runs, so requests() also shows those whose reply is
            // delayed, held or dropped.
            m_requests.append(req);
            // Must come before respond(), which may finish the reply, and clear the flag, before
            // it returns.
            state->busy = true;
            respond(socket, req);
            if (state->busy) return;  // delayed reply continues the loop later
        }
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// Sends the held replies in the order they came. The gate is marked open and the list emptied
// first, because a send may let the next request in, and its reply must go straight out instead of
// joining the list being walked.
void ReplyGate::open() {
    m_open = true;
    for (auto &send : std::exchange(m_waiting, {})) send();
}

void LoopbackHttpServer::respond(QTcpSocket *socket, const ServedRequest &req) {
    // The handler runs when the request arrives; a delay or gate holds back only the sending of
    // the reply it chose.
    ServedReply reply = m_handler ? m_handler(req) : ServedReply::text("no handler", 500);
    QPointer<QTcpSocket> sock(socket);
    auto state = static_cast<ConnState *>(socket->property("_conn").value<void *>());

    // May run long after respond() has returned, so it owns a copy of the reply and checks that
    // the socket still exists. Dropping goes before resetting, and both before anything is
    // written.
    auto send = [this, sock, reply, state, close = req.header("connection").toLower() == "close"]() {
        if (!sock) return;
        if (reply.dropConnection) {
            sock->abort();
            return;
        }
        if (reply.resetConnection) {
            // A zero linger turns the close into a reset.
            const linger hard{1, 0};
            ::setsockopt(int(sock->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            sock->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonFor(reply.status) + "\r\n";
        bool hasType = false;
        for (const auto &[k, v] : reply.headers) {
            if (k.compare("content-type", Qt::CaseInsensitive) == 0) hasType = true;
            head += k + ": " + v + "\r\n";
        }
        if (!hasType) head += "Content-Type: application/octet-stream\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (close) head += "Connection: close\r\n";
        head += "\r\n";
        sock->write(head);
        // Content-Length has already announced the full body: of 1000 bytes, 500 are sent.
        // Truncating then closes once these are written; hanging leaves busy set, so no later
        // request on this connection is answered.
        if (reply.hang || reply.truncate) {
            sock->write(reply.body.left(reply.body.size() / 2));
            sock->flush();
            if (reply.truncate) sock->disconnectFromHost();
            return;  // a hanging reply keeps the connection busy
        }
        // Ends a complete reply. With "Connection: close" busy stays set, so requests left in the
        // buffer are not served.
        auto finish = [this, sock, state, close] {
            if (!sock) return;
            if (close) {
                sock->disconnectFromHost();
                return;
            }
            state->busy = false;
            // The bytes in the buffer have already had their readyRead, so it is emitted again to
            // make the handler in accept() parse them.
            if (!state->buffer.isEmpty()) emit sock->readyRead();
        };
        if (reply.trickleBytes > 0 && reply.body.size() > reply.trickleBytes) {
            auto offset = std::make_shared<qsizetype>(0);
            // As a child of the socket the timer dies with it, which ends the trickle when the
            // client leaves. A 10-byte body in chunks of 4 takes three ticks, 4, 4 and 2 bytes,
            // the first one an interval after the headers.
            auto timer = new QTimer(sock);
            QObject::connect(timer, &QTimer::timeout, sock, [sock, timer, offset, body = reply.body,
                                                             chunk = reply.trickleBytes, finish] {
                sock->write(body.mid(*offset, chunk));
                *offset += chunk;
                if (*offset >= body.size()) {
                    timer->stop();
                    timer->deleteLater();
                    finish();
                }
            });
            timer->start(qMax(1, reply.trickleMs));
            return;
        }
        // Large bodies go out in slices so the socket buffer is not copied whole.
        constexpr qsizetype slice = 1 << 20;
        for (qsizetype off = 0; off < reply.body.size(); off += slice) sock->write(reply.body.mid(off, slice));
        finish();
    };
    // With a gate the delay starts when the gate opens, not when the request arrived.
    if (reply.gate && !reply.gate->isOpen()) {
        reply.gate->hold([sock, send, delayMs = reply.delayMs] {
            if (!sock) return;
            if (delayMs > 0) {
                QTimer::singleShot(delayMs, sock, send);
            } else {
                send();
            }
        });
    } else if (reply.delayMs > 0) {
        // The socket is the timer's context, so nothing is sent if it is deleted before the delay
        // ends.
        QTimer::singleShot(reply.delayMs, sock, send);
    } else {
        send();
    }
}
