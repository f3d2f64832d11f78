/*
 * Sends one HTTP request and hands the body to a coroutine piece by piece. Reply signals and
 * timers only set flags and wake the waiting flow through m_wake; the loops in open() and next()
 * then look at the state again and decide. There is a single latch, so a stream serves one waiting
 * flow at a time.
 */
#include "base/http_stream.h"
#include "base/clock.h"
#include "base/latch.h"

#include <QNetworkRequest>

namespace {

// Bounds what Qt holds for a reader that writes to a slow disk.
constexpr qint64 kReadBuffer = 1 << 20;
constexpr qint64 kPiece = 256 * 1024;
// A body drained for nothing is cut off after this much.
constexpr qint64 kDrainLimit = 1 << 20;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpStream::~HttpStream() {
    // The context goes first, so no queued handler can still reach this stream. The reply is
    // disconnected before abort(), which would otherwise emit its signals into a dying object.
    m_context.reset();
    if (m_reply) {
        m_reply->disconnect();
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_own) m_own.release()->deleteLater();
}

// Set the flags before calling this, since the resumed flow reads them at once. Several signals
// for one wait resume it once.
void HttpStream::wake() {
    // Setting resumes the waiting flow at once; it may replace m_wake or end this stream.
    if (m_wake && !m_wake->isSet()) m_wake->set();
}

QByteArray HttpStream::header(const QByteArray &name) const {
    return m_reply ? m_reply->rawHeader(name) : QByteArray();
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpStream::open(HttpRequest request, QNetworkAccessManager *nam) {
    std::unique_ptr<HttpStream> s(new HttpStream());
    if (!nam) {
        s->m_own = std::make_unique<QNetworkAccessManager>();
        nam = s->m_own.get();
    }
    QNetworkRequest req(request.url);
    const bool follow = request.redirects == Redirects::Follow;
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     follow ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Turns Qt's own transfer timeout off; the deadlines here come from Clock.
    req.setTransferTimeout(0);
    if (request.ssl) req.setSslConfiguration(*request.ssl);
    for (const auto &[k, v] : request.headers) req.setRawHeader(k, v);

    const QByteArray method = request.method.toUpper();
    QNetworkReply *reply = method == "GET"    ? nam->get(req)
                           : method == "POST" ? postOnce(nam, req, request.body)
                                              : nam->sendCustomRequest(req, method, request.body);
    reply->setReadBufferSize(kReadBuffer);
    s->m_reply = reply;
    HttpStream *self = s.get();
    // Queued: flows resume outside the reply's own signals, so they may end the reply.
    QObject *context = s->m_context.get();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [self] {
        self->m_headers = true;
        self->wake();
    }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::readyRead, context, [self] { self->wake(); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::finished, context, [self] {
        self->m_finished = true;
        self->wake();
    }, Qt::QueuedConnection);

    bool late = false;
    Timer deadline = Clock::get().singleShot(request.timeoutMs, [self, &late] {
        late = true;
        self->wake();
    });
    for (;;) {
        if (self->m_headers && !self->m_finished) {
            const QVariant st = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Qt is following a redirect: wait for the final reply's headers.
            if (!(follow && st.isValid() && isRedirect(st.toInt()))) break;
            // Forgets the redirect's headers, so the loop waits for the next reply's, and a
            // deadline that passes meanwhile counts as a timeout.
            self->m_headers = false;
        }
        if (self->m_finished || late) break;
        self->m_wake = std::make_unique<Latch>();
        co_await *self->m_wake;
    }
    // The timer's callback refers to `late` in this coroutine's frame, so it must go before the
    // frame does.
    deadline.reset();
    if (late && !self->m_headers && !self->m_finished) {
        self->m_timedOut = true;
        self->abort();
        co_return s;
    }
    const QVariant st = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    self->m_status = st.isValid() ? st.toInt() : 0;
    // Only a missing status counts as failure: a 404 still has a body that next() can read.
    if (self->m_status == 0) self->m_failed = true;
    co_return s;
}

QCoro::Task<QByteArray> HttpStream::next(qint64 idleMs) {
    for (;;) {
        if (m_end || m_failed || !m_reply) {
            if (!m_reply) m_failed = !m_end;
            co_return QByteArray();
        }
        // Buffered bytes come before the finished check, so the tail of a body is delivered even
        // when the connection broke after it.
        if (m_reply->bytesAvailable() > 0) co_return m_reply->read(kPiece);
        if (m_finished || m_reply->isFinished()) {
            m_finished = true;
            if (m_reply->error() == QNetworkReply::NoError) {
                m_end = true;
            } else {
                m_failed = true;
            }
            co_return QByteArray();
        }
        bool idle = false;
        m_wake = std::make_unique<Latch>();
        Timer timer = Clock::get().singleShot(idleMs, [this, &idle] {
            idle = true;
            wake();
        });
        co_await *m_wake;
        timer.reset();
        // The timer can fire while a readyRead or finished signal is still queued. Asking the
        // reply itself avoids aborting a body that has just moved on.
        if (idle && m_reply && m_reply->bytesAvailable() == 0 && !m_reply->isFinished()) {
            abort();
            co_return QByteArray();
        }
    }
}

QCoro::Task<> HttpStream::drain(qint64 idleMs) {
    qint64 dropped = 0;
    while (!m_end && !m_failed) {
        const QByteArray piece = co_await next(idleMs);
        dropped += piece.size();
        // Four full pieces of 256 KiB make exactly the limit and pass; the fifth cuts the body off
        // and leaves the stream failed.
        if (dropped > kDrainLimit) {
            abort();
            break;
        }
    }
}

// next() checks m_failed before the buffer, so bytes still held by the reply are not handed out
// after this.
void HttpStream::abort() {
    m_failed = true;
    if (m_reply && !m_reply->isFinished()) m_reply->abort();
}
