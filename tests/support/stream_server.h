#pragma once
// Test streams made with ffmpeg at test time (a few seconds of H.264 + AAC, small),
// served over loopback HTTP as HLS (/hls/index.m3u8) and MPEG-TS (/live.ts,
// /other.ts), with byte ranges, and faults on demand: stall, cut, drop, or an
// error status.

#include "support/http_server.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

struct TestStreamFiles {
    QString dir;     // holds hls/, live.ts, other.ts
    bool ok = false;
    QString error;
    // Made once per process (cached by the caller's process lifetime).
    static const TestStreamFiles &get();
};

class StreamServer : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,
        Stall,   // headers and half the body, then nothing
        Cut,     // announces the whole body, sends half, closes
        Drop,    // closes without a reply
        Status,  // answers the given status (403, 404, 409, ...)
    };

    explicit StreamServer(QObject *parent = nullptr);
    bool start();
    bool ok() const { return m_files.ok; }

    QString url(const QString &path) const { return m_http.baseUrl() + path; }
    QString hlsUrl() const { return url(QStringLiteral("/hls/index.m3u8")); }
    QString tsUrl() const { return url(QStringLiteral("/live.ts")); }
    QString otherTsUrl() const { return url(QStringLiteral("/other.ts")); }

    // Requests whose path starts with `prefix` meet the fault.
    void setFault(const QString &prefix, Fault fault, int status = 0);
    void clearFaults() { m_faults.clear(); }
    LoopbackHttpServer &http() { return m_http; }
    int requestCount(const QString &prefix) const;

private:
    ServedReply serve(const ServedRequest &req);

    const TestStreamFiles &m_files;
    LoopbackHttpServer m_http;
    QHash<QString, std::pair<Fault, int>> m_faults;
    QHash<QString, QByteArray> m_cache;
};
