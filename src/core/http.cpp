/*
 * Runs one HTTP exchange on Qt's network manager and returns status, headers and body as a value,
 * with small helpers for headers, charset and host names. httpFetch() sends the request, gathers
 * the body as it arrives and waits on a latch until the reply finishes. The size limit and the
 * deadline both end a running exchange by aborting the reply, which makes it finish, so there is
 * one way out and the flags in the shared response tell the cause. A manager passed in must
 * outlive the call.
 */
#include "core/http.h"
#include "core/clock.h"
#include "core/latch.h"

#include <QNetworkRequest>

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
    // port() is -1 when the URL names no port, and then the host stands alone.
    return port > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(port) : url.host();
}

QString hostKey(const QUrl &url) { return hostForLog(url).toLower(); }

QByteArray charsetOf(const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type, so the search starts after it: text/html; Charset="UTF-8" gives
    // utf-8.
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

QCoro::Task<HttpResponse> httpFetch(HttpRequest request, QNetworkAccessManager *nam) {
    std::unique_ptr<QNetworkAccessManager> own;
    if (!nam) {
        own = std::make_unique<QNetworkAccessManager>();
        nam = own.get();
    }

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.redirects == Redirects::Follow ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                            : QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Zero turns Qt's own transfer timeout off; the timer below bounds the whole exchange instead.
    req.setTransferTimeout(0);
    if (request.ssl) req.setSslConfiguration(*request.ssl);
    for (const auto &[k, v] : request.headers) req.setRawHeader(k, v);

    QNetworkReply *reply = nullptr;
    const QByteArray method = request.method.toUpper();
    if (method == "GET") reply = nam->get(req);
    else if (method == "POST") reply = nam->post(req, request.body);
    else if (method == "HEAD") reply = nam->head(req);
    else reply = nam->sendCustomRequest(req, method, request.body);

    auto out = std::make_shared<HttpResponse>();
    Latch done;
    auto finish = [&done] { done.set(); };

    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, out, max = request.maxBytes] {
        if (out->tooLarge) return;
        out->body += reply->readAll();
        // With a limit of 1000, 1000 bytes pass and 1001 abort the reply; a negative limit means
        // none.
        if (max >= 0 && out->body.size() > max) {
            out->tooLarge = true;
            out->body.clear();
            reply->abort();
        }
    });
    // Queued: the flow resumes outside the reply's own signal, so it may delete the reply.
    QObject::connect(reply, &QNetworkReply::finished, &done, finish, Qt::QueuedConnection);

    Timer deadline = Clock::get().singleShot(request.timeoutMs, [reply, out] {
        out->timedOut = true;
        reply->abort();
    });

    if (!reply->isFinished()) co_await done;
    // The timer's callback holds the raw reply pointer, so the timer is dropped before the reply
    // is deleted.
    deadline.reset();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out->status = status.isValid() ? status.toInt() : 0;
    // Picks up bytes the readyRead handler has not taken, which is why the limit is checked again.
    if (!out->tooLarge && reply->isOpen()) {
        out->body += reply->readAll();
        if (request.maxBytes >= 0 && out->body.size() > request.maxBytes) {
            out->tooLarge = true;
            out->body.clear();
        }
    }
    for (const auto &pair : reply->rawHeaderPairs()) out->headers.append(std::make_pair(pair.first, pair.second));
    out->error = reply->error();
    // A partial body is not handed out, but status, headers and error are kept.
    if (out->timedOut || out->tooLarge) out->body.clear();
    reply->deleteLater();
    if (own) own.release()->deleteLater();
    co_return std::move(*out);
}
