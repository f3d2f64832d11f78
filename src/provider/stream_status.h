#pragma once
// One GET of a stream address that tells a player the HTTP status of the
// stream and, for the refusals that explain themselves (403, 409), the start
// of the body; and the rule that reads a short notice out of such a body.

#include <QNetworkAccessManager>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>

struct StreamStatus {
    int code = 0;   // 0: no reply within the time-out, or any error
    QString body;   // 403 and 409 only: the first 2048 bytes as UTF-8 (lossy)
};

constexpr qint64 kStreamStatusTimeoutMs = 6000;
constexpr qsizetype kStreamStatusBodyBytes = 2048;

// Never raises. With client == nullptr a client is opened for this check and
// closed after it; a given client is left open.
QCoro::Task<StreamStatus> fetchStreamStatus(QString address, QNetworkAccessManager *client = nullptr,
                                            qint64 timeoutMs = kStreamStatusTimeoutMs);

// Callers go through this, so the check can be replaced as a whole (tests).
using StreamStatusCheck = std::function<QCoro::Task<StreamStatus>(QString, QNetworkAccessManager *, qint64)>;
extern StreamStatusCheck checkStreamStatus;

// A notice fit to show the viewer ("message", "msg" or "error" of a JSON body,
// or the plain body), or the empty text when unusable.
QString serverNotice(const QString &body);
