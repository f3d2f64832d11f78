// The full-screen player for real: libmpv drawing into the screen's view on a
// window (run under Xvfb), over loopback streams made with ffmpeg. The screen's
// timers run on a fake clock that follows real time and jumps when a watchdog
// is to fire, so a 20 s stall costs no 20 s.

#include "base/app_log.h"
#include "base/clock.h"
#include "base/kv_store.h"
#include "base/tasks.h"
#include "player/native_player.h"
#include "prefs/app_prefs.h"
#include "screens/playback/player_screen.h"
#include "screens/playback/player_screen_state.h"
#include "ui/kit/focus_mover.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/theme.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "player/android_media_player.h"
#include "player/samsung_player.h"
#include "player/tizen_samsung_transport.h"
#include "player/view/player_video.h"
#include "support/back_end_rig.h"
#include "support/gui_rig.h"
#include "support/http_server.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "ui/kit/ui_strings.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

namespace {
// A 40 s stream in 1 s HLS segments, small enough to make in a second or two.
struct LongStream {
    // Owns the folder with the generated files and removes it when the object goes, so this object
    // has to outlive the server that reads from it.
    QTemporaryDir dir;
    // A constructor has no result to return, so success is kept here, with the message of the
    // failed step in `error`. Check `ok` before using the folder.
    bool ok = false;
    QString error;
    LongStream() {
        ok = gui::makeHls(dir.path(), QStringLiteral("160x90"), 40, QString(), &error);
        // Stop at the first failure, so that the second run can't overwrite `ok` and `error` with
        // its own outcome.
        if (!ok) return;
        // Beside it, 20 s of MPEG-TS with two audio tracks.
        ok = gui::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i",
                             "sine=frequency=500:sample_rate=44100", "-f", "lavfi", "-i",
                             "sine=frequency=700:sample_rate=44100", "-t", "20", "-map", "0:v", "-map", "1:a", "-map",
                             "2:a", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a",
                             "aac", "-b:a", "32k", "-metadata:s:a:0", "language=por", "-metadata:s:a:1",
                             "language=eng", "-f", "mpegts", dir.filePath("dual.ts")},
                            &error);
    }
};

QQuickItem *findNamed(QQuickItem *root, const QString &name) { return gui::findShown(root, name); }

// Walks the visual tree depth first, the root included, and appends to `out` without clearing it.
// The class name is compared by its beginning because the QML engine adds a generated suffix to
// the names of QML-defined types. Hidden items are collected too, so a caller that wants only the
// visible ones has to filter.
void collectByType(QQuickItem *root, const char *type, QList<QQuickItem *> &out) {
    if (!root) return;
    if (QString::fromLatin1(root->metaObject()->className()).startsWith(QLatin1String(type))) out << root;
    for (QQuickItem *c : root->childItems()) collectByType(c, type, out);
}

QString focusedName(QQuickWindow *window) { return gui::focusedName(*window); }

// Climbs the visual parents from the item itself, so an item counts as inside itself. A null item,
// as when nothing has the focus, gives false.
bool inside(QQuickItem *item, QQuickItem *root) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}

// Serves /long/... from the folder; segments at or after `faultFrom` meet the fault.
class LongServer {
public:
    // Hang answers with the segment's body but marks the reply as hanging; Missing answers 404.
    // Both touch only files whose name starts with `seg`, so the playlist and dual.ts are still
    // served while a fault is set.
    enum class Fault { None, Hang, Missing };
    explicit LongServer(const QString &dir) : m_dir(dir) {
        // The handler keeps a pointer to this object, so the server must stay at one address for
        // as long as it takes requests.
        m_http.setHandler([this](const ServedRequest &req) { return serve(req); });
    }
    bool start() { return m_http.start(); }
    QString url() const { return m_http.baseUrl() + QStringLiteral("/long/index.m3u8"); }
    QString dualUrl() const { return m_http.baseUrl() + QStringLiteral("/long/dual.ts"); }
    // Read afresh on every request, so a fault set during playback hits the segments asked for
    // from then on and not what the player has already fetched. With None the segment number is
    // ignored.
    void setFault(Fault fault, int fromSegment) {
        m_fault = fault;
        m_from = fromSegment;
    }

private:
    ServedReply serve(const ServedRequest &req) {
        // Takes only what follows the last slash, so `/long/index.m3u8` becomes `index.m3u8` and
        // files are looked up directly in the folder, not below it.
        const QString name = req.path.section(QLatin1Char('/'), -1);
        if (!req.path.startsWith(QLatin1String("/long/")) || name.contains(QLatin1String("..")))
            return ServedReply::text("not found", 404);
        QFile f(m_dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) return ServedReply::text("not found", 404);
        const QByteArray body = f.readAll();
        // The three characters after `seg` are the segment's number: `seg014` gives 14, which
        // meets a fault set from 14, while `seg013` is still served. As a segment lasts about one
        // second, the tests use these numbers as seconds of the film.
        if (name.startsWith(QLatin1String("seg")) && m_fault != Fault::None && name.mid(3, 3).toInt() >= m_from) {
            if (m_fault == Fault::Missing) return ServedReply::text("gone", 404);
            ServedReply r = ServedReply::text(body, 200, "video/mp2t");
            r.hang = true;
            return r;
        }
        return ServedReply::text(body, 200, name.endsWith(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t");
    }

    QString m_dir;
    LoopbackHttpServer m_http;
    Fault m_fault = Fault::None;
    int m_from = 0;
};
} // namespace

class TestGuiPlayerScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<gui::FollowedClock> m_clock;
    // Declared before the server so that it is destroyed after it: the folder must exist while
    // requests can still come in.
    std::unique_ptr<LongStream> m_stream;
    std::unique_ptr<LongServer> m_long;
    StreamServer *m_short = nullptr;
    // One in-memory store serves all the tests, so history and episode marks outlive the test that
    // wrote them. The tests that play something therefore use ids of their own (m1, m2, e1, e9 and
    // so on); reusing one could bring up another test's saved position.
    std::unique_ptr<AppPrefs> m_prefs;
    AppLog m_log;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<PlayerScreenState> m_state;
    // Counts the screen's requests to leave. It is connected in show(), where no route stack is
    // there to act on them, so a test reads here whether the screen wanted to close.
    int m_pops = 0;
    QStringList m_toasts;

    // Spins the loop; the fake clock follows real time and frames run.
    bool spinUntil(const std::function<bool()> &done, int ms) { return m_clock->spinUntil(done, ms); }
    void jump(qint64 ms) { m_clock->jump(ms); }

    // Builds the state first, connects to it, and only then loads the QML, so signals sent while
    // the screen loads are counted too. The previous screen must be closed by now: assigning
    // m_state destroys the old state, which a loaded screen would still be using.
    PlayerScreenState &show(PlayRequest req) {
        PlayerScreenEnv env;
        env.prefs = m_prefs.get();
        env.log = &m_log;
        env.followApplication = false;
        m_state = std::make_unique<PlayerScreenState>(std::move(req), env);
        connect(m_state.get(), &PlayerScreenState::popRequested, this, [this] { ++m_pops; });
        connect(m_state.get(), &PlayerScreenState::toastRequested, this,
                [this](const QString &title, const QString &) { m_toasts << title; });
        // Initial properties are applied when the root object is created, so they have to be set
        // before the source.
        m_view->setInitialProperties({{QStringLiteral("state"), QVariant::fromValue<QObject *>(m_state.get())}});
        m_view->setSource(QUrl(QStringLiteral("qrc:/Quno/Screens/Playback/PlayerScreen.qml")));
        // QML errors are only printed here; a test notices a screen that failed to load when one
        // of its own waits runs out.
        for (const auto &e : m_view->errors()) qWarning("%s", qPrintable(e.toString()));
        return *m_state;
    }
    // Unloads the QML before its state, because the items are bound to it. The predicate that
    // stays false turns spinUntil into a plain wait, here 300 ms for work still queued in the
    // loop; the tests below use the same idiom.
    void closeScreen() {
        m_view->setSource(QUrl());
        m_state.reset();
        spinUntil([] { return false; }, 300);
    }
    int m_loads = 0;
    // Call it after show(), once the state has its player. Playlists with no media are skipped, so
    // what is counted is media being handed to the player, which is how the cut test sees a
    // reopen.
    void countLoads() {
        connect(m_state->player()->stream(), &PlayerStream::playlist, this, [this](const Playlist &p) {
            if (!p.medias.isEmpty()) ++m_loads;
        });
    }

    // The card's signals in the order they came. cleanup() leaves this list alone, so a test that
    // uses it clears it first.
    QStringList m_cardEvents;

public slots:
    // These three are reached through SIGNAL and SLOT strings, since signals declared in QML have
    // no C++ member to point to. They must stay out of the private slots, which Qt Test would run
    // as tests.
    void noteWatch() { m_cardEvents << QStringLiteral("watch"); }
    void noteDecline() { m_cardEvents << QStringLiteral("decline"); }
    void noteControls() { m_cardEvents << QStringLiteral("controls"); }

private slots:
    void initTestCase() {
        // libmpv needs the C numeric locale, and the application object made in main() may have
        // set the one from the environment. This has to happen before the first player is created.
        std::setlocale(LC_NUMERIC, "C");
        Theme::loadFonts();
        Strings::setLang(QStringLiteral("en"));
        m_stream = std::make_unique<LongStream>();
        QVERIFY2(m_stream->ok, qPrintable(m_stream->error));
        m_long = std::make_unique<LongServer>(m_stream->dir.path());
        QVERIFY(m_long->start());
        m_short = new StreamServer(this);
        QVERIFY2(m_short->start(), qPrintable(TestStreamFiles::get().error));
        m_prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
        m_prefs->setListKey(QStringLiteral("L"));
        // One view serves the whole run at 640 by 360; tests swap its source rather than open a
        // new window. Positions checked in controlsAsDrawn() depend on this size.
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(640, 360);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // This machine has no sound device: the players play without sound.
        newPlayer() = gui::silentPlayer;
        // spinUntil(), jump() and closeScreen() all go through this clock, so nothing earlier in
        // the set-up may call them.
        m_clock = std::make_unique<gui::FollowedClock>();
    }
    // The view goes before the state it shows, and the clock goes last because the wait in between
    // still runs on it.
    void cleanupTestCase() {
        m_view.reset();
        m_state.reset();
        spinUntil([] { return false; }, 200);
        m_clock.reset();
    }
    // Runs after each test and each data row, also after a failed one. The screen is closed before
    // the counters are cleared, so that a pop or toast sent while closing is not charged to the
    // next test.
    void cleanup() {
        if (m_state) closeScreen();
        m_long->setFault(LongServer::Fault::None, 0);
        m_pops = 0;
        m_loads = 0;
        m_toasts.clear();
    }

    // Plays, seeks by steps, reopens at the same point after a stall, and takes
    // a cut connection for what it is rather than the end of the film.
    void playSeekStallAndCut() {
        auto &s = show(PlayRequest(QStringLiteral("movie"), QStringLiteral("m1"), QStringLiteral("Long"), m_long->url()));
        QVERIFY(m_state->player());
        countLoads();
        QVERIFY2(spinUntil([&] { return s.ready() && s.positionMs() > 500; }, 20000), "never started");
        // The stream is made 40 s long; a second is allowed for what the container reports.
        QVERIFY(s.durationMs() > 39000);
        QVERIFY(!s.hasError());

        // Seek: two steps of 5 s end in one seek to 10 s ahead.
        const qint64 from = s.positionMs();
        s.nudge(5);
        s.nudge(5);
        // The steps come without the loop running in between, so the second adds to the first:
        // from 600 ms the target is 10600 ms, and 9600 is enough to pass. A single 5 s step would
        // land well short of that.
        QVERIFY(spinUntil([&] { return !s.seekTarget() && s.positionMs() >= from + 9000; }, 15000));

        // A stall: the segments from 14 s on hang; buffering for 20 s reopens there.
        m_long->setFault(LongServer::Fault::Hang, 14);
        // The clock follows real time while this waits, so the watchdog may already have fired by
        // the time it returns; a reopen counts as proof of the stall too.
        QVERIFY2(spinUntil([&] { return s.buffering() || s.reopens() > 0; }, 30000), "never stalled");
        const qint64 stalledAt = s.lastPosMs();
        QVERIFY(stalledAt > 10000);
        // Lifted before the clock jumps, so that the reopened stream finds its segments being
        // served again.
        m_long->setFault(LongServer::Fault::None, 0);
        // Jump only if the watchdog has not fired by itself. Another jump after a reopen could set
        // off a second one, and the count below must be exactly 1.
        if (s.reopens() == 0) jump(PlayerScreenState::kStallMs);
        QVERIFY(spinUntil([&] { return s.reopens() == 1; }, 5000));
        QCOMPARE(m_toasts.value(0), QStringLiteral("Reconnecting… (attempt 1)"));
        QVERIFY2(spinUntil([&] { return s.ready() && s.positionMs() > stalledAt; }, 20000), "did not resume");
        QVERIFY(s.positionMs() >= stalledAt - 1500);

        // A cut: every later segment is gone, the engine ends the file far from its end.
        const int loadsBefore = m_loads;
        // Leaves the segment being played and the next one available. At 15300 ms this is 15 + 2,
        // so requests from segment 17 on get a 404 and playback runs dry far from the end.
        m_long->setFault(LongServer::Fault::Missing, int(s.positionMs() / 1000) + 2);
        // A pop would be the wrong outcome, yet it ends the wait as well, so that the next line
        // fails at once rather than after 30 s.
        QVERIFY2(spinUntil([&] { return m_loads > loadsBefore || m_pops > 0; }, 30000), "the cut went unnoticed");
        QCOMPARE(m_pops, 0);
        // The count runs on from the stall: one reopen there and one here.
        QCOMPARE(s.reopens(), 2);  // reopened at the cut, not given up nor finished
        QVERIFY(!s.hasError());
        const auto entry = m_prefs->findHistory(QStringLiteral("movie"), QStringLiteral("m1"));
        // There may be no history entry yet. If there is one, the cut must not have been stored as
        // a film seen nearly to its end.
        QVERIFY(!entry || entry->progress() < 0.9);
        m_long->setFault(LongServer::Fault::None, 0);
        QVERIFY(spinUntil([&] { return s.ready() && !s.hasError(); }, 20000));
    }

    // An episode runs out and the next one plays in place; the last one's end leaves.
    void episodesToTheEnd() {
        const QString last = m_short->otherTsUrl();
        PlayRequest::Next none = [] { return std::optional<PlayRequest>(); };
        // Captures by value, because the request keeps the function and calls it later, when the
        // episode runs out. The second episode carries `none`, so its own end finds nothing to
        // play and has to ask to leave.
        PlayRequest::Next next = [last, none] {
            return std::optional<PlayRequest>(PlayRequest(QStringLiteral("episode"), QStringLiteral("e2"), QStringLiteral("Show"),
                                                          last, QStringLiteral("T1:E2"), QString(), 0, QStringLiteral("s"),
                                                          false, none));
        };
        auto &s = show(PlayRequest(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("Show"), m_short->tsUrl(),
                                   QStringLiteral("T1:E1"), QString(), 0, QStringLiteral("s"), false, next));
        QVERIFY(spinUntil([&] { return s.ready(); }, 20000));
        // The same state object changes its request, so `s` stays valid across the change of
        // episode; no new screen is opened.
        QVERIFY(spinUntil([&] { return s.request().id() == QLatin1String("e2"); }, 20000));
        const auto first = m_prefs->episodeMark(QStringLiteral("s"), QStringLiteral("e1"));
        QVERIFY(first && first->watched);
        QVERIFY(spinUntil([&] { return m_pops > 0; }, 20000));
        const auto second = m_prefs->episodeMark(QStringLiteral("s"), QStringLiteral("e2"));
        QVERIFY(second && second->watched);
        QVERIFY(!s.hasError());
    }

    void nextUpCardKeys_data() {
        // Every row starts with the focus on the watch button. Enter alone therefore watches,
        // Right moves to the declining button and Left comes back, while Up leaves the buttons and
        // asks for the controls.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("enter watches") << QList<int>{Qt::Key_Return} << QStringLiteral("watch");
        QTest::newRow("right then enter declines") << QList<int>{Qt::Key_Right, Qt::Key_Return} << QStringLiteral("decline");
        QTest::newRow("right, left, enter watches") << QList<int>{Qt::Key_Right, Qt::Key_Left, Qt::Key_Return}
                                                   << QStringLiteral("watch");
        QTest::newRow("up shows the controls") << QList<int>{Qt::Key_Up} << QStringLiteral("controls");
    }
    void nextUpCardKeys() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        m_view->setSource(QUrl());
        QQmlComponent component(m_view->engine());
        // The card is wrapped in an Item that exposes it as `card`, so the test can reach the card
        // itself to connect to its signals. The made-up qrc address serves as the base URL of the
        // inline source.
        component.setData("import QtQuick\nimport Quno.Screens.Playback\nItem { property alias card: card\n"
                          "NextUpCard { id: card; secondsLeft: 42; title: \"T1:E2\"; holdsFocus: true } }",
                          QUrl(QStringLiteral("qrc:/test/Card.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        // This sets only the visual parent, needed for the card to be drawn and take keys. `root`
        // still owns the object and takes it out of the window when the test ends.
        item->setParentItem(m_view->contentItem());
        auto *card = root->property("card").value<QQuickItem *>();
        QStringList got;
        connect(card, SIGNAL(watch()), this, SLOT(noteWatch()));
        connect(card, SIGNAL(decline()), this, SLOT(noteDecline()));
        connect(card, SIGNAL(showControls()), this, SLOT(noteControls()));
        m_cardEvents.clear();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // Keys sent before the watch button has the focus would be lost or go elsewhere, and the
        // row would fail for the wrong reason.
        QVERIFY(spinUntil([&] { return m_view->activeFocusItem() && m_view->activeFocusItem()->objectName() == "next-watch"; }, 2000));
        for (int key : keys) QTest::keyClick(m_view.get(), Qt::Key(key));
        spinUntil([] { return false; }, 50);
        QCOMPARE(m_cardEvents, QStringList{expected});
        // A held arrow up asks for the controls once.
        if (expected == QLatin1String("controls")) {
            // Built by hand because keyClick sends a fresh press and release; the last argument
            // marks this one as an auto-repeat. The list must still hold the single event from the
            // first press.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(m_view.get(), &repeat);
            QCOMPARE(m_cardEvents.size(), 1);
        }
    }

    // The controls as drawn: every icon from a font that has its glyph, the
    // clock at the right of the top row, the subtitles inside their inset.
    void controlsAsDrawn() {
        PlayRequest::Next none = [] { return std::optional<PlayRequest>(); };
        auto &s = show(PlayRequest(QStringLiteral("episode"), QStringLiteral("e9"), QStringLiteral("Show"), m_long->url(),
                                   QStringLiteral("T1:E9"), QString(), 0, QStringLiteral("s"), false, none));
        QVERIFY2(spinUntil([&] { return s.ready(); }, 20000), "never started");
        s.showControls();
        spinUntil([] { return false; }, 300);
        QQuickItem *root = m_view->rootObject();
        QList<QQuickItem *> glyphs;
        collectByType(root, "Glyph", glyphs);
        // Without a lower bound, a changed type name would leave the list empty and the glyph
        // check would pass having looked at nothing.
        QVERIFY(glyphs.size() >= 8);
        QStringList missing;
        for (QQuickItem *g : glyphs) {
            if (!g->isVisible()) continue;
            // The item found may carry the text itself or hold it in a child called `glyph`. If
            // neither is there, `drawn` stays empty and the icon is reported as missing.
            QQuickItem *text = g->property("text").isValid() ? g : findNamed(g, QStringLiteral("glyph"));
            const QString name = g->property("name").toString();
            if (name.isEmpty()) continue;  // a button without an icon
            const QString drawn = text ? text->property("text").toString() : QString();
            const QFontMetricsF metrics(text ? text->property("font").value<QFont>() : QFont());
            bool ok = !drawn.isEmpty();
            // A font lacking the character would draw a fallback or an empty box, which the text
            // property alone can't reveal, so the font that is really set on the item is asked.
            for (const QChar c : drawn) ok = ok && metrics.inFontUcs4(c.unicode());
            if (!ok) missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(',')));

        QQuickItem *clock = findNamed(root, QStringLiteral("player-clock"));
        QVERIFY(clock);
        QVERIFY(!clock->property("text").toString().isEmpty());
        const QRectF at = clock->mapRectToScene(QRectF(0, 0, clock->width(), clock->height()));
        // With the view 640 wide, the right edge must lie beyond 542, that is 640 less the 96
        // margin and 2 of tolerance. Vertically the clock must stay between 58 and 134, a row of
        // 72 starting at 60 with the same tolerance.
        QVERIFY(at.right() > m_view->width() - 96 - 2 && at.top() >= 60 - 2 && at.bottom() <= 60 + 72 + 2);

        QQuickItem *video = findNamed(root, QStringLiteral("player-video"));
        QVERIFY(video);
        QCOMPARE(video->property("subtitlePadding").value<QMarginsF>(), QMarginsF(288, 0, 288, 100));
    }

    // The resume prompt's poster is the kit's image: an address that is not
    // http(s) is never fetched, the title shows instead.
    void resumePromptPoster() {
        // Stored, and waited for, before the screen opens, since the prompt depends on finding a
        // saved point for this film.
        syncWait(m_prefs->saveHistory(WatchEntry{QStringLiteral("movie"), QStringLiteral("m7"), {}, QStringLiteral("Long"), {},
                                                 {}, 20000, 40000, 0}));
        auto &s = show(PlayRequest(QStringLiteral("movie"), QStringLiteral("m7"), QStringLiteral("Long"), m_long->url(),
                                   QString(), QStringLiteral("file:///posters/7.jpg"), 0, QString(), true));
        QVERIFY(spinUntil([&] { return s.asking(); }, 5000));
        QQuickItem *poster = nullptr;
        // The prompt's items can appear a little after the state starts asking, so the poster is
        // looked up again on each turn until it is found.
        QVERIFY(spinUntil([&] { return (poster = findNamed(m_view->rootObject(), QStringLiteral("resume-poster"))); }, 3000));
        QCOMPARE(poster->property("url").toString(), QStringLiteral("file:///posters/7.jpg"));
        QCOMPARE(poster->property("fetching").toBool(), false);
        QQuickItem *fallback = findNamed(poster, QStringLiteral("fallback"));
        QVERIFY(fallback);
        QCOMPARE(fallback->property("text").toString(), QStringLiteral("Long"));
        // Answers the prompt and lets the answer run its course before cleanup() takes the screen
        // down.
        s.answerResume(-1);
        spinUntil([] { return false; }, 100);
    }

    // Without the focus the card's buttons take none, yet a tap still runs them.
    void nextUpCardTappedWithoutFocus() {
        m_view->setSource(QUrl());
        QQmlComponent component(m_view->engine());
        component.setData("import QtQuick\nimport Quno.Screens.Playback\nItem { property alias card: card\n"
                          "NextUpCard { id: card; x: 20; y: 20; secondsLeft: 42; title: \"T1:E2\"; holdsFocus: false } }",
                          QUrl(QStringLiteral("qrc:/test/Card.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        item->setParentItem(m_view->contentItem());
        auto *card = root->property("card").value<QQuickItem *>();
        connect(card, SIGNAL(watch()), this, SLOT(noteWatch()));
        connect(card, SIGNAL(decline()), this, SLOT(noteDecline()));
        m_cardEvents.clear();
        spinUntil([] { return false; }, 100);
        QQuickItem *watch = findNamed(card, QStringLiteral("next-watch"));
        QQuickItem *no = findNamed(card, QStringLiteral("next-no"));
        QVERIFY(watch && no);
        // Asks the same helper that lists where the focus may go, so the buttons are shown to be
        // out of the arrows' reach and not just unfocused at this moment.
        const QList<QQuickItem *> focusables = FocusMover::focusables(item);
        QVERIFY(!focusables.contains(watch) && !focusables.contains(no));
        // Tapped in this order, which is the order the recorded events are compared in. The centre
        // is mapped to the scene because mouseClick wants window coordinates.
        for (QQuickItem *button : {watch, no}) {
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
            spinUntil([] { return false; }, 50);
        }
        QCOMPARE(m_cardEvents, (QStringList{QStringLiteral("watch"), QStringLiteral("decline")}));
        QVERIFY(!watch->hasActiveFocus() && !no->hasActiveFocus());
    }

    // The tracks sheet is a sheet route over the player, as the viewer meets it
    // in the app's window: it keeps the focus past the controls' hide time, the
    // arrows move in it and never seek, OK chooses, Back closes only the sheet.
    void tracksSheetIsARoute() {
        m_view->setSource(QUrl());
        AppWindow window;
        window.resize(1280, 720);
        window.loadRoot(QUrl(QStringLiteral("qrc:/Quno/Kit/RouteView.qml")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        RouteStack *routes = window.routes();
        // The Back navigator is shared by the whole process, so the one in place is kept and put
        // back. The guard does this even when a check returns early, and as it is declared after
        // the window it runs before the window and its routes are destroyed.
        RouteStack *before = TvKeys::backNavigator();
        TvKeys::setBackNavigator(routes);
        auto restore = qScopeGuard([before] { TvKeys::setBackNavigator(before); });
        TvKeys::setModoControle(true);
        routes->push((new Route(Route::Page, QStringLiteral("root")))->withSource(QUrl(QStringLiteral("qrc:/Quno/Screens/Playback/Glyph.qml"))));
        PlayerScreenEnv env;
        env.prefs = m_prefs.get();
        env.followApplication = false;
        Route *route = makePlayerRoute(PlayRequest(QStringLiteral("movie"), QStringLiteral("m3"), QStringLiteral("Dual"), m_long->dualUrl()), env);
        // The state belongs to the route and goes with it; the guarded pointer turns null then
        // instead of dangling.
        QPointer<PlayerScreenState> state(qobject_cast<PlayerScreenState *>(route->state()));
        routes->push(route);
        QVERIFY2(spinUntil([&] { return state->ready() && state->playing() && state->positionMs() > 500; }, 20000), "never started");
        auto key = [&](Qt::Key k) {
            QTest::keyClick(&window, k);
            spinUntil([] { return false; }, 80);
        };

        // To the audio pill with the arrows, and OK.
        // With the controls hidden, Up brings them with play focused.
        state->hideControls();
        spinUntil([] { return false; }, 200);
        QCOMPARE(focusedName(&window), QStringLiteral("player"));
        key(Qt::Key_Up);
        QVERIFY2(spinUntil([&] { return focusedName(&window) == QLatin1String("play"); }, 3000), qPrintable(focusedName(&window)));
        // Bounded, so that a pill that can't be reached ends the loop after four steps; the
        // comparison below then names the item where the focus stopped.
        for (int i = 0; i < 4 && focusedName(&window) != QLatin1String("player-audio"); ++i) key(Qt::Key_Right);
        QCOMPARE(focusedName(&window), QStringLiteral("player-audio"));
        key(Qt::Key_Return);
        // The route is on top of the stack before its QML item exists, and the checks below need
        // that item.
        QVERIFY(spinUntil([&] { return routes->top()->kind() == Route::Sheet && routes->top()->item(); }, 3000));
        Route *sheet = routes->top();
        QVERIFY(spinUntil([&] { return focusedName(&window) == QLatin1String("track-0"); }, 3000));

        // Past the controls' hide time, the sheet keeps the focus; Left does not seek.
        jump(PlayerScreenState::kOsdHideMs + 1000);
        spinUntil([] { return false; }, 200);
        QVERIFY(state->osd());
        QVERIFY(inside(window.activeFocusItem(), sheet->item()));
        const qint64 at = state->positionMs();
        key(Qt::Key_Left);
        QVERIFY(!state->seekTarget());
        QCOMPARE(routes->top(), sheet);
        spinUntil([] { return false; }, 1000);
        // A quick seek could have finished before seekTarget() was read. If Left had gone back 5
        // s, the position would still be lower after one more second of playback.
        QVERIFY(state->positionMs() >= at);

        // Down and OK choose the second track; the focus goes back to the pill.
        key(Qt::Key_Down);
        QCOMPARE(focusedName(&window), QStringLiteral("track-1"));
        QStringList audio;
        // The track list also holds pseudo entries that are not streams of the file; without them
        // the two tracks made by ffmpeg remain, in file order.
        for (const AudioTrack &t : state->player()->state().tracks.audio)
            if (!isPseudoTrackId(t.id)) audio << t.id;
        QCOMPARE(audio.size(), 2);
        const QString second = audio[1];
        key(Qt::Key_Return);
        // Choosing a track closes the sheet by itself, with the player's route on top again and
        // the state no longer counting a sheet as open.
        QVERIFY(spinUntil([&] { return routes->top() == route && !state->sheetOpen(); }, 3000));
        QVERIFY(spinUntil([&] { return state->player()->state().track.audio.id == second; }, 3000));
        // The next step relies on this: the Return sent there opens the sheet again because the
        // pill has the focus.
        QVERIFY(spinUntil([&] { return focusedName(&window) == QLatin1String("player-audio"); }, 3000));

        // Back closes the sheet alone.
        key(Qt::Key_Return);
        QVERIFY(spinUntil([&] { return routes->top()->kind() == Route::Sheet; }, 3000));
        spinUntil([] { return false; }, 400);  // past the 350 ms Back rule
        key(Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return routes->top() == route && !state->sheetOpen(); }, 3000));
        QCOMPARE(m_pops, 0);
        QVERIFY(state->osd());
        QVERIFY(routes->maybePop());  // hides the controls
        QVERIFY(routes->maybePop());  // leaves
        QVERIFY(spinUntil([&] { return routes->depth() == 1; }, 3000));
        spinUntil([] { return false; }, 300);
    }

    // Through the route openPlayer pushes: Back hides the controls first, then leaves,
    // and the route pops itself; the screen is gone with it.
    void openedAsRoute() {
        m_view->setSource(QUrl());
        RouteStack routes;
        routes.setWindow(m_view.get());
        m_view->setInitialProperties({{QStringLiteral("routes"), QVariant::fromValue(&routes)}});
        m_view->setSource(QUrl(QStringLiteral("qrc:/Quno/Kit/RouteView.qml")));
        QVERIFY2(m_view->errors().isEmpty(), qPrintable(m_view->errors().value(0).toString()));
        routes.push((new Route(Route::Page, QStringLiteral("root")))->withSource(QUrl(QStringLiteral("qrc:/Quno/Screens/Playback/Glyph.qml"))));
        PlayerScreenEnv env;
        env.prefs = m_prefs.get();
        env.followApplication = false;
        Route *route = makePlayerRoute(PlayRequest(QStringLiteral("movie"), QStringLiteral("m2"), QStringLiteral("Long"), m_long->url()), env);
        QPointer<PlayerScreenState> state(qobject_cast<PlayerScreenState *>(route->state()));
        routes.push(route);
        QVERIFY(state);
        // Half a second more than the 5000 ms checked at the end, so a saved position slightly
        // behind the shown one still passes.
        QVERIFY2(spinUntil([&] { return state->ready() && state->positionMs() > 5500; }, 20000), "never started");
        state->showControls();
        QVERIFY(state->osd());
        QVERIFY(routes.maybePop());
        QVERIFY(!state->osd());
        // The first Back was used up by hiding the controls, so the player's route must still be
        // on the stack.
        QCOMPARE(routes.depth(), 2);
        QVERIFY(routes.maybePop());
        QVERIFY(spinUntil([&] { return routes.depth() == 1; }, 2000));
        // The popped route goes by a deferred delete, and its state with it.
        QVERIFY(spinUntil([&] {
            // Processing events does not by itself deliver deferred deletes, so they are sent
            // explicitly; otherwise the state could outlive the wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !state;
        }, 2000));
        const auto saved = m_prefs->findHistory(QStringLiteral("movie"), QStringLiteral("m2"));
        QVERIFY(saved && saved->posMs > 5000);
        // The loaded RouteView holds a pointer to `routes`, a local of this test, so it is
        // unloaded before that goes out of scope.
        m_view->setSource(QUrl());
        spinUntil([] { return false; }, 300);
    }

    // The full-screen player on the television and Android hosts: the back
    // end's own view fills the screen, the first picture ends the spinner, the
    // play key pauses through the back end, and a stream error shows the error
    // view at once with its retry focused.
    void nativeBackEnds_data() {
        BackEndRig::kindRows();
    }
    void nativeBackEnds() {
        QFETCH(int, kind);
        BackEndRig b{BackEndRig::Kind(kind)};
        // Must come before show(), so that the state gets its player from the installed back end.
        b.install();
        auto &s = show(PlayRequest(QStringLiteral("movie"), QStringLiteral("m9"), QStringLiteral("Native"),
                                   QStringLiteral("http://srv.test/movie/u/p/9.mp4")));
        QVERIFY(spinUntil([&] { return b.opens() == 1; }, 5000));
        auto *video = qobject_cast<PlayerVideo *>(findNamed(m_view->rootObject(), QStringLiteral("player-video")));
        QVERIFY(video);
        QVERIFY(video->view());
        QCOMPARE(video->view()->size(), QSizeF(m_view->width(), m_view->height()));
        if (kind == BackEndRig::Samsung) {
            QCOMPARE(video->shownKind(), PlatformPlayer::Kind::Samsung);
            QVERIFY(findNamed(video, QStringLiteral("avplay-view")));
        } else {
            QCOMPARE(video->shownKind(), PlatformPlayer::Kind::Android);
            QCOMPARE(b.host().views.value(0).arguments, (QVariantMap{{"id", 7}, {"fit", "contain"}}));
        }
        // Opening the stream is not enough to be ready; the state waits for the first picture,
        // which the rig reports on the next line.
        QVERIFY(!s.ready());
        b.showPicture(3000, 600000);
        QVERIFY(spinUntil([&] { return s.ready() && s.playing(); }, 3000));
        m_view->requestActivate();
        QVERIFY(spinUntil([&] { return m_view->isActive() && m_view->activeFocusItem(); }, 3000));
        // The back ends show a pause in different places: the Samsung transport in its
        // controller's value, the Android one as a `pause` call received by the host. The cast
        // holds only for the Samsung rows, hence the test of the kind first.
        const auto paused = [&] {
            if (kind == BackEndRig::Samsung) {
                auto *t = static_cast<TizenSamsungTransport *>(b.samsung()->transport());
                return t->controller() && !t->controller()->value().playing;
            }
            return !b.host().callsOf(QStringLiteral("pause")).isEmpty();
        };
        // The remote's play/pause key (QTest has no text for media keys).
        const auto playPause = [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_MediaTogglePlayPause, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_MediaTogglePlayPause, Qt::NoModifier);
            QGuiApplication::sendEvent(m_view.get(), &press);
            QGuiApplication::sendEvent(m_view.get(), &release);
        };
        playPause();
        QVERIFY(spinUntil(paused, 3000));
        // What the viewer wants changes with the key, while playing() follows what the back end
        // reports. That is why setPlaying(false) comes next, before playing() is expected to turn
        // false.
        QVERIFY(!s.wantPlay());
        b.setPlaying(false);
        QVERIFY(spinUntil([&] { return !s.playing(); }, 3000));
        playPause();
        QVERIFY(spinUntil([&] { return s.wantPlay(); }, 3000));
        b.failStream();
        QVERIFY(spinUntil([&] { return s.hasError(); }, 3000));
        QVERIFY(spinUntil([&] { return m_view->activeFocusItem() && m_view->activeFocusItem()->objectName() == "retry"; }, 3000));
        // Closed here rather than left to cleanup(), which runs after the rig has gone: the player
        // has to be released while its back end is still installed.
        closeScreen();
        b.uninstall();
    }
};

// Written out instead of using QTEST_MAIN because the graphics API must be chosen before the first
// Quick window exists. OpenGL is asked for since the picture from libmpv is drawn into the
// window's own scene.
int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestGuiPlayerScreen t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_gui_player_screen.moc"
