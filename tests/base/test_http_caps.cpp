// Body caps bound memory: a body that never ends, arriving faster than the
// main loop takes it, is stopped at the cap instead of piling up in Qt's
// buffers first.

#include "base/http.h"
#include "support/sync_wait.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {
// A server on its own thread that answers one request with an endless
// chunk-free body (no length, never closed), counting what it got out.
class EndlessServer {
public:
    static constexpr qint64 kLimit = 192LL * 1024 * 1024;  // it gives up here

    EndlessServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~EndlessServer() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    quint16 port() const { return m_port; }
    qint64 sent() const { return m_sent; }

private:
    void run() {
        const int s = ::accept(m_listen, nullptr, nullptr);
        if (s < 0) return;
        char request[4096];
        ::recv(s, request, sizeof request, 0);
        const char head[] = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        ::send(s, head, sizeof head - 1, MSG_NOSIGNAL);
        std::string chunk(64 * 1024, 'x');
        while (!m_stop && m_sent < kLimit) {
            const ssize_t n = ::send(s, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0) break;  // the client hung up
            m_sent += n;
        }
        ::close(s);
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
};
} // namespace

class TestHttpCaps : public QObject {
    Q_OBJECT
private slots:
    void endlessBodyStopsNearTheCap_data() {
        QTest::addColumn<bool>("offLoop");
        QTest::newRow("main loop") << false;
        QTest::newRow("network thread") << true;
    }
    void endlessBodyStopsNearTheCap() {
        QFETCH(bool, offLoop);
        EndlessServer server;
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/part").arg(server.port()));
        request.maxBytes = 4 * 1024 * 1024;
        request.timeoutMs = 60000;
        request.receiveOffLoop = offLoop;
        auto task = httpFetch(request);
        QElapsedTimer started;
        started.start();
        while (server.sent() == 0 && started.elapsed() < 10000) QCoreApplication::processEvents();
        QVERIFY(server.sent() > 0);
        // The loop is busy for a while (a long slice of work, a slow frame):
        // nothing may read on regardless of the reader.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 600) QThread::msleep(20);
        const HttpResponse response = syncWait(std::move(task));
        QVERIFY(response.tooLarge);
        QVERIFY(response.body.isEmpty());
        QVERIFY(!response.ok());
        // The cap, Qt's read buffer and the sockets' own buffers; far from the
        // server's own limit.
        QVERIFY2(server.sent() < 48LL * 1024 * 1024, qPrintable(QString::number(server.sent())));
    }
};

QTEST_GUILESS_MAIN(TestHttpCaps)
#include "test_http_caps.moc"
