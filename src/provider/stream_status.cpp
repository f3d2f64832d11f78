#include "provider/stream_status.h"

#include "base/clock.h"
#include "base/json_guard.h"
#include "base/latch.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>

StreamStatusCheck checkStreamStatus = [](QString address, QNetworkAccessManager *client, qint64 timeoutMs) {
    return fetchStreamStatus(std::move(address), client, timeoutMs);
};

namespace {
struct Probe {
    Latch done;
    QPointer<QNetworkReply> reply;
    int code = 0;
    QByteArray body;
    bool finished = false;

    void finish(int status) {
        if (finished) return;
        finished = true;
        code = status;
        // Stop a stream we do not want to read, from the loop rather than inside
        // one of the reply's own signals (Qt warns when an error arrives twice).
        if (QNetworkReply *r = reply) {
            QMetaObject::invokeMethod(r, [r] {
                r->abort();
                r->deleteLater();
            }, Qt::QueuedConnection);
        }
        done.set();
    }

    void check(bool replyFinished) {
        if (finished || !reply) return;
        const QVariant attr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!attr.isValid()) {
            if (replyFinished) finish(0);
            return;
        }
        const int status = attr.toInt();
        if (status >= 300 && status < 400 && !replyFinished) return;  // a redirect being followed
        if (status == 403 || status == 409) {
            body += reply->readAll();
            if (body.size() >= kStreamStatusBodyBytes || replyFinished) {
                body.truncate(kStreamStatusBodyBytes);
                finish(status);
            }
            return;
        }
        finish(status);
    }
};
} // namespace

QCoro::Task<StreamStatus> fetchStreamStatus(QString address, QNetworkAccessManager *client, qint64 timeoutMs) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) co_return StreamStatus{};

    std::unique_ptr<QNetworkAccessManager> own;
    if (!client) {
        own = std::make_unique<QNetworkAccessManager>();
        client = own.get();
    }
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setTransferTimeout(0);

    // The flow owns the probe; the reply's handlers and the deadline only look
    // at it while it lives, so nothing keeps it (or its latch) alive in a cycle.
    auto probe = std::make_shared<Probe>();
    const std::weak_ptr<Probe> weak = probe;
    QNetworkReply *reply = client->get(req);
    probe->reply = reply;
    // A caller's client may be destroyed while we wait: that ends the check.
    QObject::connect(reply, &QObject::destroyed, [weak] {
        if (auto p = weak.lock()) {
            p->body.clear();
            p->finish(0);
        }
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak] {
        if (auto p = weak.lock()) p->check(false);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak] {
        if (auto p = weak.lock()) p->check(false);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [weak] {
        if (auto p = weak.lock()) p->check(true);
    });
    Timer deadline = Clock::get().singleShot(timeoutMs, [weak] {
        if (auto p = weak.lock()) {
            p->body.clear();
            p->finish(0);
        }
    });

    if (!probe->finished) co_await probe->done;
    deadline.reset();
    // Deferred: we may be resuming inside one of the reply's own signals. The
    // reply itself goes with the queued abort above.
    if (own) own.release()->deleteLater();

    StreamStatus out;
    out.code = probe->code;
    if (out.code == 403 || out.code == 409) out.body = QString::fromUtf8(probe->body);
    co_return out;
}

QString serverNotice(const QString &body) {
    QString notice = body.trimmed();
    if (notice.startsWith(u'{')) {
        const std::string bytes = notice.toStdString();
        const auto json = parseGuardedJson(bytes, JsonRepair::lenient);
        if (json.is_discarded() || !json.is_object()) return {};
        const nlohmann::ordered_json *pick = nullptr;
        for (const char *key : {"message", "msg", "error"}) {
            const auto it = json.find(key);
            if (it != json.end() && !it->is_null()) {
                pick = &*it;
                break;
            }
        }
        if (!pick || !pick->is_string()) return {};
        notice = QString::fromStdString(pick->get<std::string>()).trimmed();
    }
    if (notice.isEmpty() || notice.size() > 120) return {};
    for (QChar c : notice)
        if (c == u'<' || c == u'>' || c == u'{' || c == u'}' || c == u'\r' || c == u'\n') return {};
    if (notice.contains(u"://")) return {};
    return notice;
}
