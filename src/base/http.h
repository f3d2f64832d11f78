#pragma once
// The one HTTP layer over QNetworkAccessManager: a deadline for the whole
// exchange, the caller's redirect policy, the status read before Qt's error,
// an optional cap on the body enforced while reading.
//
// Never log QNetworkReply::errorString() or a full request address: both carry
// list credentials. Use hostForLog() and the status code instead.

#include "base/tasks.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

enum class Redirects { Follow, Never };

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 timeoutMs = 30000;          // whole exchange, on the clock seam
    Redirects redirects = Redirects::Follow;
    qint64 maxBytes = -1;              // abort once the body grows past this; give every download one
    std::optional<QSslConfiguration> ssl;  // tests trust their own CA here
    // Receive on the network thread: a large body (a catalogue part) then never
    // stalls the main loop while it arrives; `nam` is not used.
    bool receiveOffLoop = false;
    // A stopped token sends nothing; stopping it mid-exchange aborts the exchange.
    StopToken stop;
};

struct HttpResponse {
    int status = 0;                    // 0: no HTTP reply at all
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool timedOut = false;
    bool tooLarge = false;
    bool stopped = false;              // the request's token stopped it (or it was never sent)
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    bool ok() const { return status >= 200 && status < 300 && !timedOut && !tooLarge && !stopped; }
    bool gotReply() const { return status > 0; }
    // Case-insensitive header lookup; empty when absent.
    QByteArray header(const QByteArray &name) const;
    QByteArray contentType() const { return header("content-type"); }
    // The body as UTF-8 with malformed sequences replaced.
    QString text() const;
};

// Performs one exchange. With nam == nullptr a client is made for this call and
// closed when it ends.
QCoro::Task<HttpResponse> httpFetch(HttpRequest request, QNetworkAccessManager *nam = nullptr);

// Sends a POST that Qt never sends again, whatever happens to its connection:
// each server gets one exchange of it at most.
QNetworkReply *postOnce(QNetworkAccessManager *nam, QNetworkRequest request, const QByteArray &body);

QString utf8Lossy(const QByteArray &bytes);
// "host:port" of an address, safe for logs and error texts.
QString hostForLog(const QUrl &url);
// "host" plus ":port" when the address names one (back-off keys and the like).
QString hostKey(const QUrl &url);
// The charset parameter of a Content-Type value, lower-cased; empty when absent.
QByteArray charsetOf(const QByteArray &contentType);
