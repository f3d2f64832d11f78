// The live screen for real: libmpv drawing into the screen's view on a window
// (run under Xvfb) over loopback HLS channels made with ffmpeg. Opens the
// screen, zaps three channels, survives a channel whose stream is cut, and
// checks the focus rules that depend on the view (Back from a row to its chip
// and out, Up from the first row, Right on a row). The timers run on a fake
// clock that follows real time. Screenshots go to $QUNO_TEST_OUTPUT.

#include "base/app_log.h"
#include "base/clock.h"
#include "base/kv_store.h"
#include "base/tasks.h"
#include "player/native_player.h"
#include "prefs/app_prefs.h"
#include "screens/live/live_screen_state.h"
#include "support/http_server.h"
#include "support/sync_wait.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

namespace {
// A 60 s stream in 1 s HLS segments.
struct Hls {
    QTemporaryDir dir;
    bool ok = false;
    QString error;
    Hls() {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("ffmpeg"),
                {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25", "-f",
                 "lavfi", "-i", "sine=frequency=500:sample_rate=44100", "-t", "60", "-c:v", "libx264", "-preset",
                 "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "32k", "-f", "hls", "-hls_time",
                 "1", "-hls_list_size", "0", "-hls_playlist_type", "vod", "-hls_segment_filename",
                 dir.filePath("seg%03d.ts"), dir.filePath("index.m3u8")});
        ok = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!ok) error = QString::fromUtf8(p.readAll()).left(400);
    }
};

// Serves every channel "/live/u/p/<id>.m3u8" from the one stream, each with its
// own segment names, so one channel can be cut alone.
class Channels {
public:
    explicit Channels(const QString &dir) : m_dir(dir) {
        m_http.setHandler([this](const ServedRequest &req) { return serve(req); });
    }
    bool start() { return m_http.start(); }
    QString base() const { return m_http.baseUrl(); }
    void cut(const QString &id, int fromSegment) {
        m_cutId = id;
        m_cutFrom = fromSegment;
    }
    void heal() { m_cutId.clear(); }
    QStringList asked;

private:
    ServedReply serve(const ServedRequest &req) {
        if (!req.path.startsWith(QLatin1String("/live/u/p/"))) return ServedReply::text("not found", 404);
        const QString name = req.path.section(QLatin1Char('/'), -1);
        if (name.contains(QLatin1String(".."))) return ServedReply::text("not found", 404);
        asked << name;
        if (name.endsWith(QLatin1String(".m3u8"))) {
            QFile f(m_dir + QStringLiteral("/index.m3u8"));
            if (!f.open(QIODevice::ReadOnly)) return ServedReply::text("not found", 404);
            const QByteArray id = name.chopped(5).toUtf8();
            QByteArray body = f.readAll();
            body.replace("seg", id + "-seg");
            return ServedReply::text(body, 200, "application/vnd.apple.mpegurl");
        }
        const QString id = name.section(QLatin1Char('-'), 0, 0);
        const QString seg = name.section(QLatin1Char('-'), 1);
        if (!m_cutId.isEmpty() && id == m_cutId && seg.mid(3, 3).toInt() >= m_cutFrom)
            return ServedReply::text("gone", 404);
        QFile f(m_dir + QLatin1Char('/') + seg);
        if (!f.open(QIODevice::ReadOnly)) return ServedReply::text("not found", 404);
        return ServedReply::text(f.readAll(), 200, "video/mp2t");
    }

    QString m_dir;
    LoopbackHttpServer m_http;
    QString m_cutId;
    int m_cutFrom = 0;
};

LiveStream channel(int id, const QString &name, const QString &cat) {
    LiveStream s;
    s.streamId = QString::number(id);
    s.name = name;
    s.categoryId = cat;
    s.num = QString::number(id);
    s.epgChannelId = QStringLiteral("ch%1").arg(id);
    return s;
}
} // namespace

class TestGuiLiveScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeClockGuard> m_clock;
    std::unique_ptr<Hls> m_hls;
    std::unique_ptr<Channels> m_channels;
    std::unique_ptr<AppPrefs> m_prefs;
    AppLog m_log;
    std::shared_ptr<Catalog> m_catalog = std::make_shared<Catalog>();
    LiveBuildPtr m_build;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<LiveScreenState> m_state;
    QElapsedTimer m_real;
    qint64 m_followed = 0;

    bool spinUntil(const std::function<bool()> &done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const qint64 now = m_real.elapsed();
            m_clock->clock.advance(now - m_followed);
            m_followed = now;
            m_clock->clock.flushFrames();
        }
        return true;
    }
    void jump(qint64 ms) {
        m_clock->clock.advance(ms);
        m_clock->clock.flushFrames();
        QCoreApplication::processEvents();
    }
    void key(int k) {
        QTest::keyClick(m_view.get(), Qt::Key(k));
        spinUntil([] { return false; }, 60);
    }
    void shot(const QString &name) {
        const QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        spinUntil([] { return false; }, 300);
        QVERIFY(m_view->grabWindow().save(dir + QLatin1Char('/') + name));
    }
    QQuickItem *focused() const { return m_view->activeFocusItem(); }
    QString focusedName() const {
        for (QQuickItem *i = focused(); i; i = i->parentItem())
            if (!i->objectName().isEmpty()) return i->objectName();
        return {};
    }

    LiveScreenState &show() {
        LiveScreenEnv env;
        env.prefs = m_prefs.get();
        env.log = &m_log;
        env.catalog = [this] { return m_catalog; };
        env.build = [this] { return m_build; };
        const QString base = m_channels->base();
        env.account = [base]() -> std::optional<LiveUrlAccount> {
            return LiveUrlAccount{base, base, QStringLiteral("u"), QStringLiteral("p")};
        };
        env.shortEpg = [](QString id, int) -> QCoro::Task<std::vector<nlohmann::ordered_json>> {
            const qint64 now = Clock::get().nowSecs();
            std::vector<nlohmann::ordered_json> rows;
            for (int i = -1; i < 4; ++i) {
                nlohmann::ordered_json r;
                r["title"] = QStringLiteral("Programme %1 on %2").arg(i + 2).arg(id).toStdString();
                r["start_timestamp"] = std::to_string(now - now % 1800 + i * 2700);
                r["stop_timestamp"] = std::to_string(now - now % 1800 + (i + 1) * 2700);
                rows.push_back(r);
            }
            co_return rows;
        };
        env.followApplication = false;
        m_state = std::make_unique<LiveScreenState>(std::nullopt, env);
        m_view->setInitialProperties({{QStringLiteral("state"), QVariant::fromValue<QObject *>(m_state.get())}});
        m_view->setSource(QUrl(QStringLiteral("qrc:/Quno/Screens/Live/LiveScreen.qml")));
        for (const auto &e : m_view->errors()) qWarning("%s", qPrintable(e.toString()));
        return *m_state;
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        Strings::setLang(QStringLiteral("en"));
        m_hls = std::make_unique<Hls>();
        QVERIFY2(m_hls->ok, qPrintable(m_hls->error));
        m_channels = std::make_unique<Channels>(m_hls->dir.path());
        QVERIFY(m_channels->start());
        m_prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
        m_prefs->setListKey(QStringLiteral("L"));
        syncWait(m_prefs->setStreamFormat(StreamFormat::Hls));
        std::vector<LiveStream> streams;
        const QStringList names{"Rede Sol", "Canal Norte", "TV Aurora", "Mundo News", "Esporte Total", "Cine Max",
                                "Kids Club", "Music Hits", "Doc Vida", "Agro TV", "Rede Sul", "Canal Leste"};
        for (int i = 0; i < names.size(); ++i) streams.push_back(channel(i + 1, names.at(i), QStringLiteral("1")));
        for (int i = 0; i < 6; ++i) streams.push_back(channel(40 + i, QStringLiteral("Sport %1").arg(i + 1), QStringLiteral("2")));
        m_catalog->set(CatalogPart::liveCats, std::make_shared<const std::vector<Category>>(std::vector<Category>{
                                                  {QStringLiteral("1"), QStringLiteral("Abertos")},
                                                  {QStringLiteral("2"), QStringLiteral("Esportes")},
                                                  {QStringLiteral("3"), QStringLiteral("Adult")}}));
        m_catalog->set(CatalogPart::live, std::make_shared<const std::vector<LiveStream>>(streams));
        m_build = std::make_shared<const LiveBuild>(LiveGroups::build(streams, {QStringLiteral("HD")}, true));

        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1920, 1080);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        newPlayer() = [] {
            auto player = createQunoPlayer();
            auto native = std::static_pointer_cast<NativePlayer>(player->platformPlayerPtr());
            const QList<std::pair<QString, QString>> nullAudio{{"ao", "null"}};
            runDetached([](std::shared_ptr<NativePlayer> n, QList<std::pair<QString, QString>> props) -> QCoro::Task<> {
                const int applied = co_await n->setProperties(props);
                Q_UNUSED(applied);
            }(native, nullAudio), QStringLiteral("test"));
            return player;
        };
        TvKeys::setModoControle(true);
        m_real.start();
        m_clock = std::make_unique<FakeClockGuard>();
    }
    void cleanupTestCase() {
        m_view->setSource(QUrl());
        m_state.reset();
        spinUntil([] { return false; }, 300);
        m_view.reset();
        m_clock.reset();
    }

    void openZapAndRecover() {
        auto &s = show();
        QVERIFY(m_view->rootObject());
        QVERIFY2(spinUntil([&] { return s.group() && s.playing(); }, 20000), "the first channel never started");
        QCOMPARE(s.group()->name, QStringLiteral("Rede Sol"));
        QVERIFY(spinUntil([&] { return !s.guide(s.group().get()).isEmpty(); }, 5000));
        // The initial category's chip has the focus.
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("cat-1"); }, 3000));
        shot(QStringLiteral("live_browse.png"));

        // Full screen, then three zaps.
        s.enterFull();
        QStringList seen{s.group()->name};
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Up);
            jump(LiveScreenState::kZapDelayMs);
            QVERIFY2(spinUntil([&] { return !s.zapTarget() && s.playing() && !seen.contains(s.group()->name); }, 20000),
                     "a zap did not play");
            seen << s.group()->name;
        }
        QCOMPARE(seen, (QStringList{"Rede Sol", "Canal Norte", "TV Aurora", "Mundo News"}));
        s.onKey(Qt::Key_Right);
        shot(QStringLiteral("live_osd.png"));

        // The channel's stream is cut: it reconnects and plays again once healed.
        const QString id = s.group()->first().streamId;
        const int before = m_channels->asked.count(id + QStringLiteral(".m3u8"));
        m_channels->cut(id, 0);
        QVERIFY2(spinUntil([&] { return m_channels->asked.count(id + QStringLiteral(".m3u8")) > before; }, 40000),
                 "the cut went unnoticed");
        QVERIFY(s.streak() || s.attempts() > 0 || s.candidateIndex() > 0);
        m_channels->heal();
        QVERIFY2(spinUntil([&] { return s.playing() && !s.error(); }, 40000), "did not recover");
        QCOMPARE(s.group()->first().streamId, id);
        s.exitFull();
        spinUntil([] { return false; }, 300);
    }

    void focusRules() {
        auto &s = *m_state;
        // Down from the chip row: the playing channel's row.
        auto *list = m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("live-list"));
        QVERIFY(list);
        QVERIFY(spinUntil([&] { return focusedName().startsWith(QLatin1String("ch-")); }, 3000));
        QCOMPARE(focusedName(), QStringLiteral("ch-") + s.group()->key);
        // Right on a row keeps the focus.
        const QString row = focusedName();
        key(Qt::Key_Right);
        QCOMPARE(focusedName(), row);
        // Up from the first row goes to the selected chip.
        s.focusRow(s.list().first());
        QVERIFY(spinUntil([&] { return focusedName() == QStringLiteral("ch-") + s.list().first()->key; }, 3000));
        key(Qt::Key_Up);
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("cat-1"); }, 3000));
        // Back from a row: first the chip, then the screen may leave.
        key(Qt::Key_Down);
        QVERIFY(spinUntil([&] { return s.rowFocused(); }, 3000));
        QVERIFY(!s.handleBack());
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("cat-1"); }, 3000));
        QVERIFY(!s.rowFocused());
        QVERIFY(s.handleBack());
    }
};

QTEST_MAIN(TestGuiLiveScreen)
#include "test_gui_live_screen.moc"
