#pragma once
// A reply read while it arrives: the status and headers first, then the body
// piece by piece, for downloads too large to hold whole. Same rules as
// httpFetch: deadlines on the clock seam, the caller's redirect policy, the
// status read before Qt's error; never log errorString() or the address.

#include "base/http.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <memory>

class Latch;

class HttpStream {
public:
    ~HttpStream();  // aborts a reply still running
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    // Sends the request and waits at most request.timeoutMs for the status and
    // headers (request.maxBytes is not used). Without an HTTP reply in time the
    // stream has status 0. With nam == nullptr a client is made for this stream.
    static QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request, QNetworkAccessManager *nam = nullptr);

    int status() const { return m_status; }
    bool gotReply() const { return m_status > 0; }
    bool timedOut() const { return m_timedOut; }
    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray &name) const;

    // The next piece of the body, empty once the body has ended or failed. A
    // failure is a broken connection, an abort, or no piece within idleMs.
    QCoro::Task<QByteArray> next(qint64 idleMs);
    bool atEnd() const { return m_end; }
    bool failed() const { return m_failed; }
    // Reads the rest of the body and drops it; failures ignored.
    QCoro::Task<> drain(qint64 idleMs);
    void abort();

private:
    HttpStream() = default;
    void wake();

    std::unique_ptr<QNetworkAccessManager> m_own;
    // Receives the reply's queued signals; dying with the stream, it takes
    // the ones still queued with it.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<Latch> m_wake;
    int m_status = 0;
    bool m_timedOut = false;
    bool m_end = false;
    bool m_failed = false;
    bool m_headers = false;
    bool m_finished = false;
};
