// The local peers for running the app by hand: on fixed loopback ports, the
// reseller panel (this device has one list and a demo address), the provider
// with a generated catalogue of a realistic size, and a media server with
// generated posters and logos and playable test streams (made with ffmpeg
// once and kept in the cache folder). Serves until stopped.
//
//   local_peers            panel 127.0.0.1:47101, provider :47102, media :47103

#include "support/catalog_gen.h"
#include "support/http_server.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {
constexpr quint16 kPanelPort = 47101;
constexpr quint16 kProviderPort = 47102;
constexpr quint16 kMediaPort = 47103;
constexpr int kSegmentSecs = 2;

void say(const QString &text) {
    std::fprintf(stderr, "local_peers: %s\n", qPrintable(text));
    std::fflush(stderr);
}

QString mediaBase() { return QStringLiteral("http://127.0.0.1:%1").arg(kMediaPort); }

// ---- streams ----
struct Streams {
    QString dir;
    QByteArray ts;
    int segments = 0;
    bool ok = false;
};

bool ffmpeg(const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        say(QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(p.readAll()).left(300));
        return false;
    }
    return true;
}

// A minute of a moving test picture with a tone, as MPEG-TS and as HLS
// segments; made once per cache folder.
Streams makeStreams() {
    Streams s;
    s.dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/quno-local-peers/streams-v1";
    QDir().mkpath(s.dir + "/hls");
    const QString ts = s.dir + "/live.ts";
    if (!QFile::exists(s.dir + "/done")) {
        say("making the test streams with ffmpeg (once)...");
        const QStringList source = {
            "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-f", "lavfi", "-i",
            "sine=frequency=440:beep_factor=4:sample_rate=48000", "-t", "60", "-c:v", "libx264", "-preset",
            "veryfast", "-g", "50", "-keyint_min", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k"};
        if (!ffmpeg(source + QStringList{"-f", "mpegts", ts})) return s;
        if (!ffmpeg({"-i", ts, "-c", "copy", "-f", "hls", "-hls_time", QString::number(kSegmentSecs),
                     "-hls_list_size", "0", "-hls_segment_filename", s.dir + "/hls/seg%03d.ts",
                     s.dir + "/hls/index.m3u8"}))
            return s;
        QFile done(s.dir + "/done");
        done.open(QIODevice::WriteOnly);
    }
    QFile f(ts);
    if (!f.open(QIODevice::ReadOnly)) return s;
    s.ts = f.readAll();
    s.segments = int(QDir(s.dir + "/hls").entryList({"seg*.ts"}, QDir::Files).size());
    s.ok = !s.ts.isEmpty() && s.segments > 0;
    return s;
}

// A live HLS window that runs on with the wall clock over the looped segments.
QByteArray livePlaylist(const Streams &s) {
    const qint64 now = QDateTime::currentSecsSinceEpoch() / kSegmentSecs;
    QByteArray out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + QByteArray::number(kSegmentSecs + 1) +
                     "\n#EXT-X-MEDIA-SEQUENCE:" + QByteArray::number(now - 5) + "\n#EXT-X-DISCONTINUITY-SEQUENCE:" +
                     QByteArray::number((now - 5) / s.segments) + "\n";
    for (qint64 seq = now - 5; seq <= now; ++seq) {
        const int index = int(seq % s.segments);
        if (index == 0 && seq != now - 5) out += "#EXT-X-DISCONTINUITY\n";
        out += "#EXTINF:" + QByteArray::number(kSegmentSecs) + ".0,\n" + mediaBase().toLatin1() + "/hls/seg" +
               QByteArray::number(index).rightJustified(3, '0') + ".ts\n";
    }
    return out;
}

// ---- images ----
QByteArray picture(const QString &path) {
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1);
    const bool logo = path.contains(u"/live/");
    // Backdrops (b…, v…) and episode stills (e…) are wide; posters and covers tall.
    const QString name = QFileInfo(path).fileName();
    const bool wide = path.contains(u"w1280") || name.startsWith(u'b') || name.startsWith(u'v') || name.startsWith(u'e');
    const QSize size = logo ? QSize(256, 256) : wide ? QSize(1280, 720) : QSize(400, 600);
    QImage img(size, QImage::Format_RGB32);
    const QColor a = QColor::fromHsv(quint8(digest[0]) * 360 / 256, 150, 170);
    const QColor b = QColor::fromHsv((quint8(digest[1]) * 360 / 256 + 90) % 360, 200, 60);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.3), size.width() * 0.35, size.width() * 0.35);
    QString label = QFileInfo(path).baseName();
    label.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    QFont font;
    font.setPixelSize(size.height() / (logo ? 4 : 8));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(img.rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignBottom, label);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, path.endsWith(u".png") ? "PNG" : "JPG", 85);
    return bytes;
}

// The panel's own port: the app tries https before http on the same address,
// and a TLS hello to a plain server would wait for a request that never
// comes. This front closes such connections at once and hands plain ones to
// the panel peer.
class PanelFront : public QObject {
public:
    explicit PanelFront(quint16 target) : m_target(target) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *in = m_server.nextPendingConnection()) accept(in);
        });
    }
    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

private:
    void accept(QTcpSocket *in) {
        auto *out = new QTcpSocket(in);
        auto started = std::make_shared<bool>(false);
        connect(in, &QTcpSocket::readyRead, in, [in, out, started, this] {
            if (!*started) {
                if (in->peek(1) == QByteArray(1, '\x16')) {  // a TLS record: not served here
                    in->abort();
                    in->deleteLater();
                    return;
                }
                *started = true;
                out->connectToHost(QHostAddress::LocalHost, m_target);
            }
            if (out->state() == QAbstractSocket::ConnectedState) out->write(in->readAll());
        });
        connect(out, &QTcpSocket::connected, in, [in, out] { out->write(in->readAll()); });
        connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
        connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
        connect(in, &QTcpSocket::disconnected, in, [in] { in->deleteLater(); });
    }

    QTcpServer m_server;
    quint16 m_target;
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const Streams streams = makeStreams();
    if (!streams.ok) say("no test streams: channels and titles will not play");

    // The media server: posters, logos, HLS segments.
    LoopbackHttpServer media;
    QHash<QString, QByteArray> pictures;
    media.setHandler([&](const ServedRequest &req) {
        if (req.path.startsWith(u"/img/")) {
            auto it = pictures.find(req.path);
            if (it == pictures.end()) {
                if (pictures.size() > 4000) pictures.clear();
                it = pictures.insert(req.path, picture(req.path));
            }
            return ServedReply::text(*it, 200, req.path.endsWith(u".png") ? "image/png" : "image/jpeg");
        }
        if (req.path.startsWith(u"/hls/seg") && streams.ok) {
            const QString name = QFileInfo(req.path).fileName();
            QFile f(streams.dir + "/hls/" + name);
            if (name.contains(u"..") || !f.open(QIODevice::ReadOnly)) return ServedReply::text("not found", 404);
            return ServedReply::text(f.readAll(), 200, "video/mp2t");
        }
        return ServedReply::text("not found", 404);
    });

    // The provider.
    ProviderPeer provider;
    CatalogSizes sizes;
    sizes.live = 3200;
    sizes.liveCats = 40;
    sizes.vod = 24000;
    sizes.vodCats = 30;
    sizes.series = 450;
    sizes.seriesCats = 18;
    say("generating the catalogue...");
    provider.useCatalog(generateCatalog(sizes));
    // Lists and details alike: a run never reaches outside the machine.
    provider.pointArtAt(mediaBase());
    provider.setStreamHandler([&](const ServedRequest &req) {
        const QStringList parts = req.path.split(u'/', Qt::SkipEmptyParts);
        const bool named = parts.size() == 4;  // /live|movie|series/U/P/ID.ext
        const QString user = named ? parts[1] : parts.value(0);
        const QString pass = named ? parts[2] : parts.value(1);
        if (user != provider.username() || pass != provider.password()) return ServedReply::text("Unauthorized", 401);
        if (!streams.ok) return ServedReply::text("no streams", 404);
        if (req.path.endsWith(u".m3u8"))
            return ServedReply::text(livePlaylist(streams), 200, "application/vnd.apple.mpegurl");
        // Movies and episodes can be resumed: a provider serves them with byte ranges.
        return ServedReply::ranged(req, streams.ts, "video/mp2t");
    });

    // The panel: this device has one list; the demo is the same provider.
    PanelPeer panel;
    const QString list = QStringLiteral("http://127.0.0.1:%1/get.php?username=%2&password=%3&type=m3u_plus&output=ts")
                             .arg(kProviderPort)
                             .arg(provider.username(), provider.password());
    nlohmann::ordered_json data = {
        {"device_key", "LOCAL1"},
        {"has_own_playlist", true},
        {"urls", nlohmann::ordered_json::array({{{"id", "1"}, {"url", list.toStdString()}, {"name", "Local list"}}})},
        {"login_options", {{"mac", true}, {"partner", true}, {"demo", true}}},
        {"activation_url", QStringLiteral("http://127.0.0.1:%1").arg(kPanelPort).toStdString()},
        {"demo_url", list.toStdString()},
    };

    if (!media.start(kMediaPort)) {
        say(QStringLiteral("port %1 on 127.0.0.1 is in use: stop what holds it and try again").arg(kMediaPort));
        return 1;
    }
    if (!provider.start(kProviderPort)) {
        say(QStringLiteral("port %1 on 127.0.0.1 is in use: stop what holds it and try again").arg(kProviderPort));
        return 1;
    }
    if (panel.addBase(false) < 0) {
        say("the panel did not start");
        return 1;
    }
    PanelFront front(panel.server(0).port());
    if (!front.listen(kPanelPort)) {
        say(QStringLiteral("port %1 on 127.0.0.1 is in use: stop what holds it and try again").arg(kPanelPort));
        return 1;
    }
    panel.script(0, "/playlist_information", PanelScript::reply({{"status", "success"}, {"data", data}}));
    panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));

    std::printf("panel http://127.0.0.1:%d/api\nprovider %s\nmedia %s\n", int(kPanelPort), qPrintable(provider.baseUrl()),
                qPrintable(mediaBase()));
    std::fflush(stdout);
    say("ready");
    return app.exec();
}
