#include "base/http.h"
#include "base/clock.h"
#include "base/latch.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>

QByteArray HttpResponse::header(const QByteArray &name) const {
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QString HttpResponse::text() const { return utf8Lossy(body); }

QString utf8Lossy(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

QString hostForLog(const QUrl &url) {
    const int port = url.port();
    return port > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(port) : url.host();
}

QString hostKey(const QUrl &url) { return hostForLog(url).toLower(); }

QByteArray charsetOf(const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (int i = 1; i < parts.size(); ++i) {
        QByteArray p = parts[i].trimmed();
        const int eq = p.indexOf('=');
        if (eq < 0) continue;
        if (p.left(eq).trimmed().toLower() != "charset") continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
        return v.toLower();
    }
    return {};
}

namespace {

// A request body that is read once and can never be rewound. Qt sends a
// request again, on a fresh connection, when the connection is cut before the
// reply, provided it can rewind the body; a POST (a sign-in, a removal) must
// reach a server once at most, so its body is given this way and unbuffered.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 max) override {
        if (m_at >= m_bytes.size()) return -1;
        const qint64 n = std::min<qint64>(max, m_bytes.size() - m_at);
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

} // namespace

QNetworkReply *postOnce(QNetworkAccessManager *nam, QNetworkRequest req, const QByteArray &bytes) {
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    req.setHeader(QNetworkRequest::ContentLengthHeader, qint64(bytes.size()));
    auto *body = new OneShotBody(bytes);
    QNetworkReply *reply = nam->post(req, body);
    body->setParent(reply);  // read until the reply ends
    return reply;
}

namespace {

QNetworkRequest makeRequest(const HttpRequest &request) {
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.redirects == Redirects::Follow ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                            : QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setTransferTimeout(0);
    if (request.ssl) req.setSslConfiguration(*request.ssl);
    for (const auto &[k, v] : request.headers) req.setRawHeader(k, v);
    return req;
}

// Qt's own buffer per reply. Unbounded, it keeps reading the socket however
// far behind the reader is, so a body arriving faster than it is taken (an
// endless one, say) piles up there long before any cap is checked.
constexpr qint64 kReadBufferBytes = 1 << 20;

QNetworkReply *sendRaw(QNetworkAccessManager *nam, const QNetworkRequest &req, const HttpRequest &request) {
    const QByteArray method = request.method.toUpper();
    if (method == "GET") return nam->get(req);
    if (method == "POST") return postOnce(nam, req, request.body);
    if (method == "HEAD") return nam->head(req);
    return nam->sendCustomRequest(req, method, request.body);
}

QNetworkReply *send(QNetworkAccessManager *nam, const QNetworkRequest &req, const HttpRequest &request) {
    QNetworkReply *reply = sendRaw(nam, req, request);
    reply->setReadBufferSize(kReadBufferBytes);
    return reply;
}

// Moves what the reply holds into `body`, reading in place and never more
// than one byte past the cap; true once the body is past it.
bool takeAvailable(QNetworkReply *reply, QByteArray &body, qint64 maxBytes) {
    for (;;) {
        qint64 want = reply->bytesAvailable();
        if (maxBytes >= 0) want = std::min(want, maxBytes + 1 - body.size());
        if (want <= 0) return maxBytes >= 0 && body.size() > maxBytes;
        const qsizetype at = body.size();
        body.resize(at + qsizetype(want));
        const qint64 got = reply->read(body.data() + at, want);
        body.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (maxBytes >= 0 && body.size() > maxBytes) return true;
        if (got <= 0) return false;
    }
}

// Status, headers, error and the rest of the body of a finished reply.
void collect(QNetworkReply *reply, HttpResponse &out, qint64 maxBytes) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.status = status.isValid() ? status.toInt() : 0;
    if (!out.tooLarge && reply->isOpen() && takeAvailable(reply, out.body, maxBytes)) {
        out.tooLarge = true;
        out.body = QByteArray();
    }
    for (const auto &pair : reply->rawHeaderPairs()) out.headers.append(std::make_pair(pair.first, pair.second));
    out.error = reply->error();
}

// The network thread, reached through an object that lives there.
QObject *netWorker() {
    static QObject *worker = [] {
        auto *thread = new QThread();
        thread->setObjectName(QStringLiteral("net"));
        thread->start();
        auto *w = new QObject();
        w->moveToThread(thread);
        return w;
    }();
    return worker;
}

// Written on the network thread; read on the main loop only after the latch was set
// through a queued call, which orders those writes before the read.
struct OffLoopExchange {
    HttpResponse out;
    bool reserved = false;
    QPointer<QNetworkReply> reply;
    bool abortRequested = false;
};

void startOffLoop(const HttpRequest &request, std::shared_ptr<OffLoopExchange> exchange, Latch *done) {
    // A client for this exchange alone, closed when it ends.
    auto *nam = new QNetworkAccessManager();
    auto signalDone = [done] { QMetaObject::invokeMethod(done, [done] { done->set(); }, Qt::QueuedConnection); };
    if (exchange->abortRequested) {
        nam->deleteLater();
        signalDone();
        return;
    }
    QNetworkReply *reply = send(nam, makeRequest(request), request);
    exchange->reply = reply;
    const qint64 max = request.maxBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange, max] {
        HttpResponse &out = exchange->out;
        if (out.tooLarge) return;
        if (!exchange->reserved) {
            // One buffer sized from the announced length, so a 100 MB body is never held
            // twice; the spare bytes past the end let simdjson read it in place.
            exchange->reserved = true;
            bool ok = false;
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok && announced > 0 && (max < 0 || announced <= max)) out.body.reserve(announced + 64);
        }
        if (takeAvailable(reply, out.body, max)) {
            out.tooLarge = true;
            out.body = QByteArray();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [nam, reply, exchange, max, signalDone] {
        collect(reply, exchange->out, max);
        reply->deleteLater();
        nam->deleteLater();
        signalDone();
    });
}

void abortOffLoop(const std::shared_ptr<OffLoopExchange> &exchange) {
    QMetaObject::invokeMethod(
        netWorker(),
        [exchange] {
            exchange->abortRequested = true;
            if (exchange->reply) exchange->reply->abort();
        },
        Qt::QueuedConnection);
}

QCoro::Task<HttpResponse> fetchOffLoop(HttpRequest request) {
    auto exchange = std::make_shared<OffLoopExchange>();
    Latch done;
    Latch *donePtr = &done;  // this frame waits on it until the queued set
    QMetaObject::invokeMethod(
        netWorker(), [request, exchange, donePtr] { startOffLoop(request, exchange, donePtr); },
        Qt::QueuedConnection);

    bool timedOut = false;
    bool *timedOutPtr = &timedOut;
    Timer deadline = Clock::get().singleShot(request.timeoutMs, [exchange, timedOutPtr] {
        *timedOutPtr = true;
        abortOffLoop(exchange);
    });
    bool stopped = false;
    bool *stoppedPtr = &stopped;
    request.stop.onStop(&done, [exchange, stoppedPtr] {
        *stoppedPtr = true;
        abortOffLoop(exchange);
    });
    co_await done;
    deadline.reset();
    HttpResponse out = std::move(exchange->out);
    out.timedOut = timedOut;
    out.stopped = stopped;
    if (out.timedOut || out.tooLarge || out.stopped) out.body.clear();
    co_return out;
}

} // namespace

QCoro::Task<HttpResponse> httpFetch(HttpRequest request, QNetworkAccessManager *nam) {
    if (request.stop.stopped()) {
        HttpResponse none;
        none.stopped = true;
        co_return none;
    }
    if (request.receiveOffLoop) {
        HttpResponse off = co_await fetchOffLoop(std::move(request));
        co_return off;
    }
    std::unique_ptr<QNetworkAccessManager> own;
    if (!nam) {
        own = std::make_unique<QNetworkAccessManager>();
        nam = own.get();
    }
    QNetworkReply *reply = send(nam, makeRequest(request), request);

    auto out = std::make_shared<HttpResponse>();
    Latch done;
    auto finish = [&done] { done.set(); };

    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, out, max = request.maxBytes] {
        if (out->tooLarge) return;
        if (takeAvailable(reply, out->body, max)) {
            out->tooLarge = true;
            out->body = QByteArray();
            reply->abort();
        }
    });
    // Queued: the flow resumes outside the reply's own signal, so it may delete the reply.
    QObject::connect(reply, &QNetworkReply::finished, &done, finish, Qt::QueuedConnection);

    Timer deadline = Clock::get().singleShot(request.timeoutMs, [reply, out] {
        out->timedOut = true;
        reply->abort();
    });
    request.stop.onStop(reply, [reply, out] {
        out->stopped = true;
        reply->abort();
    });

    if (!reply->isFinished()) co_await done;
    deadline.reset();

    collect(reply, *out, request.maxBytes);
    if (out->timedOut || out->tooLarge || out->stopped) out->body.clear();
    reply->deleteLater();
    if (own) own.release()->deleteLater();
    co_return std::move(*out);
}
