/*
 * Makes small test streams with ffmpeg once per process and answers HTTP requests for them, with
 * faults picked by path prefix. A request goes through serve: faults are looked up first, then the
 * path is held against the known files, then the bytes come from m_cache, filled from disk on
 * first use. When the streams could not be made, start returns false without starting the HTTP
 * server, and the reason is the ffmpeg output kept in TestStreamFiles.
 */
#include "support/stream_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {
bool runFfmpeg(const QStringList &args, QString *error) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    // waitForFinished also returns false when the program could not be started, so a machine
    // without ffmpeg ends up here too, with nothing printed to report.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAll()).left(400);
        return false;
    }
    return true;
}

// A keyframe interval of 25 at 25 frames a second gives one keyframe a second. The HLS step copies
// the video without encoding and can cut only at keyframes, so its one-second segments depend on
// this.
QStringList source(int seconds, const QString &size, int tone) {
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25").arg(size),
            "-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=44100").arg(tone),
            "-t", QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency",
            "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k"};
}
} // namespace

const TestStreamFiles &TestStreamFiles::get() {
    static TestStreamFiles files = [] {
        TestStreamFiles f;
        // QTemporaryDir deletes its folder when destroyed; being static keeps the streams on disk
        // until the process ends.
        static QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/quno-streams-XXXXXX"));
        f.dir = tmp.path();
        QDir(f.dir).mkpath(QStringLiteral("hls"));
        const QString live = f.dir + QStringLiteral("/live.ts");
        const QString other = f.dir + QStringLiteral("/other.ts");
        // The chain stops at the first failure, so error keeps that run's text. The HLS step reads
        // live.ts and has to come after it.
        f.ok = runFfmpeg(source(4, "320x240", 440) + QStringList{"-f", "mpegts", live}, &f.error) &&
               runFfmpeg(source(6, "256x144", 660) + QStringList{"-f", "mpegts", other}, &f.error) &&
               runFfmpeg({"-i", live, "-c", "copy", "-f", "hls", "-hls_time", "1", "-hls_list_size", "0",
                          "-hls_segment_filename", f.dir + "/hls/seg%03d.ts", f.dir + "/hls/index.m3u8"},
                         &f.error);
        return f;
    }();
    return files;
}

StreamServer::StreamServer(QObject *parent) : QObject(parent), m_files(TestStreamFiles::get()) {
    m_http.setHandler([this](const ServedRequest &req) { return serve(req); });
}

bool StreamServer::start() { return m_files.ok && m_http.start(); }

void StreamServer::setFault(const QString &prefix, Fault fault, int status) { m_faults.insert(prefix, {fault, status}); }

int StreamServer::requestCount(const QString &prefix) const {
    int n = 0;
    for (const auto &r : m_http.requests())
        if (r.path.startsWith(prefix)) ++n;
    return n;
}

ServedReply StreamServer::serve(const ServedRequest &req) {
    // The order of a QHash is unspecified, so give prefixes that don't overlap. Fault::None
    // matches no branch below and the search simply goes on.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!req.path.startsWith(it.key())) continue;
        const auto [fault, status] = it.value();
        if (fault == Fault::Status) return ServedReply::text("refused", status);
        if (fault == Fault::Drop) {
            ServedReply r;
            r.dropConnection = true;
            return r;
        }
        if (fault == Fault::Stall || fault == Fault::Cut) {
            // Enough bytes to start, then trouble.
            QByteArray body = m_cache.value(req.path);
            if (body.isEmpty()) {
                QFile f(m_files.dir + req.path);
                if (f.open(QIODevice::ReadOnly)) body = f.readAll();
            }
            ServedReply r = ServedReply::text(body, 200, "video/mp2t");
            r.hang = fault == Fault::Stall;
            r.truncate = fault == Fault::Cut;
            return r;
        }
    }
    // Only the files made for the tests, never a path outside the folder.
    const QString clean = QDir::cleanPath(req.path);
    if (clean.contains(QLatin1String("..")) || !(clean.startsWith("/hls/") || clean == "/live.ts" || clean == "/other.ts"))
        return ServedReply::text("not found", 404);
    if (!m_cache.contains(clean)) {
        QFile f(m_files.dir + clean);
        if (!f.open(QIODevice::ReadOnly)) return ServedReply::text("not found", 404);
        // Only a file that was read gets cached; a failed open is tried again on the next request.
        m_cache.insert(clean, f.readAll());
    }
    const QByteArray body = m_cache.value(clean);
    const QByteArray type = clean.endsWith(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t";
    return ServedReply::ranged(req, body, type);
}
