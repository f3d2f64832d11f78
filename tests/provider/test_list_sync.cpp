/*
 * Drives a ListSync against a local provider that serves a generated catalogue, counts requests
 * and can be told to fail, and checks what lands in the Catalog, in the callbacks and in the cache
 * files. Coroutine helpers write their outcome into plain run structs, and the tests poll these
 * while the event loop turns. Two kinds of time are mixed: timers and time-outs follow a fake
 * clock that moves when a test advances it, while replies from the peer arrive in real time. A
 * step that depends on a reply therefore waits with QTRY or qWait before the clock is moved on.
 */
#include "provider/api_backoff.h"
#include "provider/catalog_cache.h"
#include "base/clock.h"
#include "provider/idle_gate.h"
#include "provider/list_sync.h"
#include "base/tasks.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QStringList kRequired = {"live", "live_cats", "vod_cats", "series_cats"};
// The order matters: it is the order in which a refresh fetches the parts, and
// refreshThatFailsChangesNothing uses the index to find the actions that must not have been asked
// for. The items of a cache read are checked by the same positions, 0 for live, 4 for movies and 5
// for series.
const QStringList kActions = {"get_live_streams",      "get_live_categories", "get_vod_categories",
                              "get_series_categories", "get_vod_streams",     "get_series"};

// What one open reported, filled in as it runs.
struct OpenRun {
    // Stays null until the open returns, and also when it throws, so code that waits on it has to
    // test it before looking inside.
    std::shared_ptr<Catalog> catalog;
    QString error;
    // Set after success and after a ListLoadError alike, so waiting for it ends in both cases; the
    // error string tells them apart.
    bool done = false;
    QStringList counts;   // "part=n" in call order
    QStringList arrived;  // onArrived in call order
};

// Both pointers must outlive the sync's work, not just the open itself: the callbacks keep writing
// to out when a background part comes in after the open has returned.
QCoro::Task<> runOpen(ListSync *sync, XtreamClient client, OpenRun *out) {
    // Named first: a lambda built inside the awaited call would be destroyed twice (GCC 12).
    ListSync::ArrivedFn arrived = [out](const QString &part) { out->arrived << part; };
    ListSync::CountFn counted = [out](const QString &part, qsizetype n) {
        out->counts << part + "=" + QString::number(n);
    };
    try {
        auto catalog = co_await sync->open(std::move(client), arrived, counted);
        out->catalog = catalog;
    } catch (const ListLoadError &e) {
        out->error = e.toString();
    }
    out->done = true;
}

struct BoolRun {
    bool done = false;
    bool value = false;
};

// The task is taken by value so that the coroutine's own frame keeps it alive until it ends. The
// value is stored before done is set, so a test that sees done reads the final answer.
QCoro::Task<> runBool(QCoro::Task<bool> task, BoolRun *out) {
    auto v = co_await std::move(task);
    out->value = v;
    out->done = true;
}

// Maps file name to raw bytes. A folder that does not exist gives an empty map, and a file that
// cannot be opened is left out, so either change shows up as a difference from an earlier
// snapshot.
QHash<QString, QByteArray> snapshot(const QString &folder) {
    QHash<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        QFile f(folder + "/" + name);
        if (f.open(QIODevice::ReadOnly)) out.insert(name, f.readAll());
    }
    return out;
}

// A provider with a small generated catalogue and a cache root of its own.
struct Fixture {
    ProviderPeer peer;
    QTemporaryDir dir;
    GeneratedCatalog data = generateCatalog(CatalogSizes::small());

    Fixture() {
        peer.start();
        peer.useCatalog(data);
    }
    XtreamLogin login() const { return *XtreamLogin::fromUrl(peer.listUrl()); }
    XtreamClient client() const { return XtreamClient(login()); }
    // The place where a ListSync with this fixture's root keeps this login's files. Tests use its
    // absence as proof that nothing was written.
    QString folder() const { return dir.path() + "/" + ListSync::listKey(login()); }
    // Sums the six list actions. One full open adds 6, so 6 after a second open means it came from
    // disk, and 12 means everything was fetched twice.
    int requests() const {
        int n = 0;
        for (const QString &a : kActions) n += peer.count(a);
        return n;
    }
};

// Opens fully (no gate) and waits until the cache has been written.
std::shared_ptr<Catalog> openFully(ListSync &sync, Fixture &fx, OpenRun &run) {
    auto task = runOpen(&sync, fx.client(), &run);
    // The QTRY macro returns without a value when it fails, which only compiles in a void
    // function, hence the lambda. A failure there ends the lambda and not this function, so the
    // catalogue returned can then be null. Waiting for savedAt, not just for done, covers the
    // background parts and the cache write.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(run.done && run.catalog && run.catalog->savedAt(), 20000); }();
    return run.catalog;
}

// Opens and waits until the open has returned (background parts may still be on their way).
bool openToEnd(ListSync &sync, const Fixture &fx, OpenRun &run) {
    // The limit is real time, and the fake clock stands still meanwhile. It suits opens that end
    // without a timer: those served from the cache and those where a required part fails at once.
    auto task = runOpen(&sync, fx.client(), &run);
    return QTest::qWaitFor([&] { return run.done; }, 5000);
}

// A first open writes the cache, then goes.
void writeCache(Fixture &fx) {
    // The sync is local so that nothing in memory is carried over; whatever a later sync finds
    // must come from the files.
    ListSync first(fx.dir.path());
    OpenRun run;
    openFully(first, fx, run);
}

// Writes the cache, then lets the wall clock run `ageMs` on: the cache root
// for a new sync that finds a cache that old.
QString agedCache(Fixture &fx, FakeClock &clock, qint64 ageMs) {
    writeCache(fx);
    clock.setWall(clock.nowMs() + ageMs);
    return fx.dir.path();
}

// What a refresh that fails or gives up leaves as it was: the catalogue's
// movies and the cache files.
struct Untouched {
    std::shared_ptr<Catalog> catalog;
    QString folder;
    // Initialised after catalog and folder because it is declared after them, and files likewise,
    // so the two given values are enough to take the picture. Build the struct before the step
    // that might change something.
    VodList vod = catalog->vod();
    QHash<QString, QByteArray> files = snapshot(folder);
    // The movie lists are compared as pointers, so even a reload with equal contents counts as a
    // change. The files are compared byte by byte.
    bool still() const { return catalog->vod() == vod && snapshot(folder) == files; }
};

// The open's fetch of `action` answers late, in real time: the open returns without `part`.
bool openWithALatePart(ListSync &sync, Fixture &fx, OpenRun &run, FakeClock &clock, const QString &action,
                       const QString &part) {
    // The fault is used up by the open's request, so a refresh or retry that asks for the same
    // action afterwards gets a prompt answer and can overtake the first one.
    fx.peer.setFault(action, PeerFault::of(PeerFault::Slow, 4000).once());
    auto task = runOpen(&sync, fx.client(), &run);
    // The required parts report first, so four counts mean that all of them are in. Moving the
    // clock before that would not give an open that has merely run out of patience with a
    // background part.
    if (!QTest::qWaitFor([&] { return run.counts.size() >= 4; }, 5000)) return false;  // the other part may be in too
    // Passes the 6 s that an open waits for its background parts. The late reply is still under
    // way, since its 4 s are real time, and the request is far from its own 90 s time-out.
    clock.advance(6000);
    return QTest::qWaitFor([&] { return run.done; }, 5000) && run.catalog->pending().contains(part);
}

// A smaller catalogue than the first: what a refresh brings.
GeneratedCatalog changedCatalog() { return generateCatalog({50, 3, 60, 4, 20, 2, 9}); }

// An idle gate held shut by a video screen, counting how often the sync waits on it.
struct CountedGate {
    IdleGate gate;
    int waits = 0;
    CountedGate() { gate.addVideoScreen(); }
    void install(ListSync &sync) {
        // The lambda keeps a pointer to this object, so the gate has to be declared before the
        // sync that uses it and must not be moved. The count goes up when the sync asks, before it
        // is known whether it has to wait.
        sync.setIdleGate([this, routine = gate.asGate()] {
            ++waits;
            return routine();
        });
    }
};

// The columns "action" and "fault", a row each.
struct FaultRow {
    const char *name;
    const char *action;
    PeerFault::Kind kind;
};
// The fault kind travels through the table as an int; rowFault turns it back into the enum.
void faultRows(std::initializer_list<FaultRow> rows) {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("fault");
    for (const FaultRow &r : rows) QTest::newRow(r.name) << QString::fromLatin1(r.action) << int(r.kind);
}

// The row's fault; a status fault answers 500.
PeerFault rowFault() {
    // QFETCH reads the row that is running, so this can be called only from a test whose data
    // function has added the fault column.
    QFETCH(int, fault);
    PeerFault f = PeerFault::of(PeerFault::Kind(fault));
    f.status = 500;
    return f;
}

// Takes a list from the catalogue as well as an entry from a cache read. The cast to int is there
// because QCOMPARE wants the same type on both sides and the expected numbers are plain ints.
int sizeOf(const CatalogItems &items) { return int(catalogItemCount(items)); }
} // namespace

// Each test creates the clock guard first, then the fixture, then the sync. Destruction runs the
// other way round, so the sync is gone before the peer, the folder and the fake clock it works
// with.
class TestListSync : public QObject {
    Q_OBJECT
private slots:
    // A 429 holds its host; ports come back in later tests.
    void cleanup() { ApiBackoff::clearForTests(); }

    void freshOpenAppliesAllPartsAndWritesTheCache() {
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(fx.dir.path());
        OpenRun run;
        auto catalog = openFully(sync, fx, run);
        QVERIFY(run.error.isEmpty());
        QCOMPARE(int(catalog->live()->size()), 300);
        QCOMPARE(int(catalog->vod()->size()), 800);
        QCOMPARE(int(catalog->series()->size()), 120);
        QCOMPARE(int(catalog->liveCats()->size()), 12);
        QVERIFY(catalog->pending().isEmpty());
        QVERIFY(catalog->failed().isEmpty());
        // The clock was not moved during the open, so the saved time must match it to the
        // millisecond.
        QCOMPARE(catalog->savedAt()->toMSecsSinceEpoch(), guard.clock.nowMs());
        // Movies and series, the two background parts, are the ones announced as arrived; the four
        // required parts show up in the counts alone.
        QCOMPARE(run.arrived.size(), 2);
        // The four required parts report first (in arrival order), then the two others.
        QCOMPARE(run.counts.size(), 6);
        // The required parts are fetched side by side and may finish in any order, so they are
        // sorted before the comparison.
        QStringList first4 = run.counts.mid(0, 4);
        first4.sort();
        QCOMPARE(first4, (QStringList{"live=300", "live_cats=12", "series_cats=8", "vod_cats=10"}));
        QVERIFY(!sync.stale());
        for (const QString &a : kActions) QCOMPARE(fx.peer.count(a), 1);

        // The files read back into the same items.
        auto read = CatalogCache::read(fx.folder());
        QVERIFY(read);
        QCOMPARE(read->atMs, guard.clock.nowMs());
        QVERIFY(*std::get<VodList>(read->items[4]) == *catalog->vod());
        QVERIFY(*std::get<LiveList>(read->items[0]) == *catalog->live());
        QVERIFY(*std::get<SeriesList>(read->items[5]) == *catalog->series());

        // A second open comes from the disk cache alone.
        ListSync again(fx.dir.path());
        OpenRun cached;
        auto task = runOpen(&again, fx.client(), &cached);
        QTRY_VERIFY(cached.done);
        // Still the 6 requests of the first open. Served from disk, the counts come in a fixed
        // order and can be compared unsorted, and no arrival is announced.
        QCOMPARE(fx.requests(), 6);
        QCOMPARE(cached.counts, (QStringList{"live=300", "live_cats=12", "vod_cats=10", "series_cats=8",
                                             "vod=800", "series=120"}));
        QVERIFY(*cached.catalog->vod() == *catalog->vod());
        QCOMPARE(cached.catalog->savedAt()->toMSecsSinceEpoch(), read->atMs);
        QVERIFY(cached.arrived.isEmpty());
    }

    void staleAfterMoreThanAnHour_data() {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("stale");
        QTest::newRow("just written") << qint64(0) << false;
        // The limit itself still counts as fresh: 3600000 ms is not stale, 3600001 ms is.
        QTest::newRow("exactly one hour") << qint64(3600000) << false;
        QTest::newRow("one hour and 1 ms") << qint64(3600001) << true;
    }
    void staleAfterMoreThanAnHour() {
        QFETCH(qint64, age);
        QFETCH(bool, stale);
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(agedCache(fx, guard.clock, age));
        OpenRun run;
        QVERIFY(openToEnd(sync, fx, run));
        // All 6 requests belong to the open that wrote the cache. An old cache is still used as it
        // is; its age only raises the stale flag, which stop() clears again.
        QCOMPARE(fx.requests(), 6);
        QCOMPARE(sync.stale(), stale);
        sync.stop();
        QVERIFY(!sync.stale());
    }

    void incompleteCacheIsAMissAndIsRewritten_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");  // null: remove; "dir": replace by a folder
        // A null QByteArray means that the file stays removed. It differs from an empty one, which
        // would write an empty file, so the test asks isNull and not isEmpty.
        QTest::newRow("five of six") << "series_cats.json" << QByteArray();
        QTest::newRow("items not an array") << "vod.json" << QByteArray(R"({"at":1,"items":{}})");
        QTest::newRow("at not an integer") << "live.json" << QByteArray(R"({"at":"x","items":[]})");
        QTest::newRow("unreadable file") << "series.json" << QByteArray("dir");
    }
    // One missing or malformed file is enough to reject the whole set, because parts from
    // different fetches must not be mixed. That is why 12 requests are expected, 6 from the first
    // open and 6 from the second, and not 7.
    void incompleteCacheIsAMissAndIsRewritten() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        FakeClockGuard guard;
        Fixture fx;
        writeCache(fx);
        const QString path = fx.folder() + "/" + file;
        // Done for every row: the folder row needs the name to be free before mkdir can succeed.
        QFile::remove(path);
        if (bytes == "dir") {
            QVERIFY(QDir().mkdir(path));
        } else if (!bytes.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        ListSync sync(fx.dir.path());
        OpenRun run;
        // A miss: all six parts are fetched again.
        QVERIFY(openFully(sync, fx, run));
        QCOMPARE(fx.requests(), 12);
        QCOMPARE(int(run.catalog->vod()->size()), 800);
        // The set is rewritten whole, whatever stood in a file's place.
        QVERIFY(CatalogCache::read(fx.folder()));
    }

    void emptyRootNeitherReadsNorWrites() {
        FakeClockGuard guard;
        Fixture fx;
        // The braces matter: with round ones the line would declare a function and not create an
        // object.
        ListSync sync(QString{});
        for (int i = 1; i <= 2; ++i) {
            OpenRun run;
            // openFully waits for savedAt, so the catalogue gets a saved time even when there is
            // no root to write to. The live count then rises by one per round, which shows that
            // the second open does not reuse the first one's result.
            QVERIFY(openFully(sync, fx, run));
            QCOMPARE(fx.peer.count("get_live_streams"), i);
        }
        QVERIFY(QDir(fx.dir.path()).isEmpty());
    }

    void requiredPartFailureIsDown_data() {
        faultRows({{"live 500", "get_live_streams", PeerFault::Status},
                   {"live object", "get_live_streams", PeerFault::WrongType},
                   {"live_cats truncated", "get_live_categories", PeerFault::Truncated},
                   {"vod_cats empty body", "get_vod_categories", PeerFault::Empty},
                   {"series_cats Blocked", "get_series_categories", PeerFault::Blocked},
                   {"series_cats dropped", "get_series_categories", PeerFault::Drop},
                   {"live html", "get_live_streams", PeerFault::Html}});
    }
    // The fault has no limit on its uses, and the clock is not moved at all. An open that waited
    // on a timer to try a required part again would run into the helper's 5 s limit and fail here.
    void requiredPartFailureIsDown() {
        QFETCH(QString, action);
        FakeClockGuard guard;
        Fixture fx;
        fx.peer.setFault(action, rowFault());
        ListSync sync(fx.dir.path());
        OpenRun run;
        QVERIFY(openToEnd(sync, fx, run));
        QCOMPARE(run.error, QStringLiteral("ListLoadError(down)"));
        QVERIFY(!run.catalog);
        QVERIFY(!QFileInfo::exists(fx.folder()));
    }

    void invalidUtf8IsRepairedNotFailed() {
        FakeClockGuard guard;
        Fixture fx;
        // Live is a required part, so rejecting the bad bytes would bring the whole open down; all
        // 300 channels must still be there.
        fx.peer.setFault("get_live_streams", PeerFault::of(PeerFault::InvalidUtf8));
        ListSync sync(fx.dir.path());
        OpenRun run;
        auto catalog = openFully(sync, fx, run);
        QCOMPARE(int(catalog->live()->size()), 300);
    }

    void downWaitsForTheSlowLivePart() {
        FakeClockGuard guard;
        Fixture fx;
        fx.peer.setFault("get_live_streams", PeerFault::of(PeerFault::Hang));
        fx.peer.setFault("get_live_categories", PeerFault::withStatus(500));
        ListSync sync(fx.dir.path());
        OpenRun run;
        auto task = runOpen(&sync, fx.client(), &run);
        // All six requests are out before any part has to be finished, so the failing categories
        // do not keep the live request from being sent.
        QTRY_COMPARE(fx.requests(), 6);
        QTRY_COMPARE(run.counts.size(), 2);  // vod_cats and series_cats
        QVERIFY(!run.done);
        guard.clock.advance(59999);
        // Gives the event loop real time to deliver a wrong early result; without it the check
        // below could pass simply because nothing had run yet.
        QTest::qWait(50);
        QVERIFY(!run.done);
        guard.clock.advance(1);  // live's 60 s time-out
        QTRY_VERIFY(run.done);
        QCOMPARE(run.error, QStringLiteral("ListLoadError(down)"));
    }

    // On the fake clock, counted from the open: the first try is at 0 and fails, the second at
    // 5000 ms fails too, and its 15 s wait ends at 20000 ms. In between, the open returns at 6000
    // ms without the movies. The steps 4999 + 1 + 1000 + 13999 + 1 add up to those 20000, with a
    // check just before and just after each retry is due.
    void backgroundPartRetriesAfter5And15Seconds() {
        FakeClockGuard guard;
        Fixture fx;
        fx.peer.setFault("get_vod_streams", PeerFault::withStatus(500).count(2));
        ListSync sync(fx.dir.path());
        OpenRun run;
        auto task = runOpen(&sync, fx.client(), &run);
        // Series is in; movies failed once and wait (open's 6 s and the 5 s retry timers).
        QTRY_VERIFY(run.arrived == QStringList{"series"} && guard.clock.pendingTimers() == 2);
        QCOMPARE(fx.peer.count("get_vod_streams"), 1);
        guard.clock.advance(4999);
        QTest::qWait(30);
        QCOMPARE(fx.peer.count("get_vod_streams"), 1);
        guard.clock.advance(1);
        QTRY_COMPARE(fx.peer.count("get_vod_streams"), 2);
        QTest::qWait(100);  // let the failing reply land (the wait itself is on the fake clock)
        QCOMPARE(guard.clock.pendingTimers(), 2);  // failed again: the 15 s wait
        guard.clock.advance(1000);                      // 6 s since the open: it returns
        QTRY_VERIFY(run.done);
        QVERIFY(run.error.isEmpty());
        QCOMPARE(run.catalog->pending(), QSet<QString>{"vod"});
        QVERIFY(!run.catalog->savedAt());
        QVERIFY(!QFileInfo::exists(fx.folder()));  // nothing written while a part is missing
        guard.clock.advance(13999);
        QTest::qWait(30);
        QCOMPARE(fx.peer.count("get_vod_streams"), 2);
        // Attached after the series came in, so the single signal expected below is the one for
        // the movies. It also shows that setting the saved time sends no further signal.
        QSignalSpy changed(run.catalog.get(), &Catalog::changed);
        guard.clock.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(run.catalog->savedAt(), 20000);
        QCOMPARE(fx.peer.count("get_vod_streams"), 3);
        QCOMPARE(run.arrived, (QStringList{"series", "vod"}));
        QCOMPARE(int(run.catalog->vod()->size()), 800);
        QVERIFY(run.catalog->pending().isEmpty());
        QCOMPARE(changed.count(), 1);
        QVERIFY(CatalogCache::read(fx.folder()));
    }

    void backgroundPartFailingThreeTimesIsFailedAndNotCached_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("500") << int(PeerFault::Status);
        QTest::newRow("empty object") << int(PeerFault::WrongType);
        QTest::newRow("truncated") << int(PeerFault::Truncated);
    }
    void backgroundPartFailingThreeTimesIsFailedAndNotCached() {
        FakeClockGuard guard;
        Fixture fx;
        fx.peer.setFault("get_series", rowFault());
        ListSync sync(fx.dir.path());
        OpenRun run;
        auto task = runOpen(&sync, fx.client(), &run);
        QTRY_VERIFY(run.arrived.contains("vod"));
        // The clock goes in steps of one second with a short real pause after each, because the
        // next retry timer starts only when the failing reply has landed. One big jump would fire
        // the first timer and leave the second to start afterwards. The two waits of 5 and 15 s
        // fit into the 30 steps.
        for (int i = 0; i < 30 && run.arrived.size() < 2; ++i) {
            guard.clock.advance(1000);
            QTest::qWait(20);
        }
        // A part that has been given up is announced as arrived too, so a listener learns that the
        // wait is over; failed() tells it apart from one that loaded.
        QTRY_COMPARE(run.arrived, (QStringList{"vod", "series"}));
        QCOMPARE(fx.peer.count("get_series"), 3);
        QVERIFY(run.done);
        QCOMPARE(run.catalog->failed(), QSet<QString>{"series"});
        QVERIFY(run.catalog->pending().isEmpty());
        QVERIFY(run.catalog->series()->empty());
        // A further minute must bring neither a cache file nor another try. The count of 4 after
        // the retry below, three tries plus one, confirms the second half.
        guard.clock.advance(60000);
        QTest::qWait(30);
        QVERIFY(!run.catalog->savedAt());
        QVERIFY(!QFileInfo::exists(fx.folder()));

        // A retry brings it in and completes the cache.
        fx.peer.clearFaults();
        BoolRun a, b;
        auto ta = runBool(sync.retryPart(fx.client(), run.catalog, "series"), &a);
        auto tb = runBool(sync.retryPart(fx.client(), run.catalog, "series"), &b);
        // Checked before the event loop runs again, so retryPart has to mark the part as busy
        // during the call itself. That is what lets the second caller join the first request.
        QVERIFY(sync.partBusy("series"));
        QVERIFY(!sync.partBusy("vod"));
        QTRY_VERIFY(a.done && b.done);
        QVERIFY(a.value && b.value);
        QCOMPARE(fx.peer.count("get_series"), 4);  // one request for both callers
        QVERIFY(!sync.partBusy("series"));
        QVERIFY(run.catalog->failed().isEmpty());
        QCOMPARE(int(run.catalog->series()->size()), 120);
        // The series was the last part missing, so its arrival makes the set complete and the
        // cache is written without another open.
        QTRY_VERIFY(run.catalog->savedAt());
        auto read = CatalogCache::read(fx.folder());
        QVERIFY(read);
        QCOMPARE(sizeOf(read->items[5]), 120);
    }

    void emptyArrayIsAPartWithNoItems() {
        FakeClockGuard guard;
        Fixture fx;
        // An empty array is a valid answer: one request, no retry, not marked as failed, and
        // cached with 0 items. The empty object in the test above is the opposite case.
        fx.peer.setAction("get_series", "[]");
        ListSync sync(fx.dir.path());
        OpenRun run;
        auto catalog = openFully(sync, fx, run);
        QVERIFY(catalog->failed().isEmpty());
        QVERIFY(catalog->series()->empty());
        QCOMPARE(fx.peer.count("get_series"), 1);
        QCOMPARE(sizeOf(CatalogCache::read(fx.folder())->items[5]), 0);
    }

    void partsWaitForTheGate() {
        FakeClockGuard guard;
        Fixture fx;
        CountedGate held;
        ListSync sync(fx.dir.path());
        held.install(sync);
        OpenRun run;
        auto task = runOpen(&sync, fx.client(), &run);
        QTRY_COMPARE(held.waits, 2);  // both background parts are in and held
        QVERIFY(!run.done);
        guard.clock.advance(6000);
        QTRY_VERIFY(run.done);
        QCOMPARE(run.catalog->pending(), (QSet<QString>{"vod", "series"}));
        QVERIFY(run.catalog->vod()->empty());
        // The parts held at the gate are not counted yet; the counts so far are those of the four
        // required parts.
        QCOMPARE(run.counts.size(), 4);

        // The key is noted at 6000 ms and the video screen goes at 6500 ms. The gate opens at 7220
        // ms, measured from the key and not from the screen: 500 + 719 is 1 ms short, and the last
        // step completes the 1220.
        held.gate.noteKey();
        guard.clock.advance(500);
        held.gate.removeVideoScreen();
        guard.clock.advance(719);
        QVERIFY(run.arrived.isEmpty());
        guard.clock.advance(1);  // 1.2 s after the key (+20 ms)
        // Compared at once, without turning the event loop: the parts are applied inside the
        // advance that opens the gate.
        QCOMPARE(run.arrived.size(), 2);
        QCOMPARE(int(run.catalog->vod()->size()), 800);
        QVERIFY(run.catalog->pending().isEmpty());
        QCOMPARE(held.waits, 3);  // and once more for the cache write
        QTRY_VERIFY(run.catalog->savedAt());
        QVERIFY(CatalogCache::read(fx.folder()));
    }

    void overtakenOpenIsDropped() {
        FakeClockGuard guard;
        Fixture fx;
        Fixture other;
        // Both lists are cached under the same root, so the second needs a key of its own;
        // otherwise its files would appear in the folder that is checked to be missing.
        other.peer.setCredentials("second", "pw");
        CountedGate held;
        ListSync sync(fx.dir.path());
        held.install(sync);
        OpenRun first;
        auto t1 = runOpen(&sync, fx.client(), &first);
        QTRY_COMPARE(held.waits, 2);
        guard.clock.advance(6000);
        QTRY_VERIFY(first.done);

        fx.peer.setFault("*", PeerFault::of(PeerFault::Hang));
        OpenRun second;
        auto t2 = runOpen(&sync, XtreamClient(*XtreamLogin::fromUrl(other.peer.listUrl())), &second);
        // No key was noted, so the gate opens without the clock being moved. It releases the first
        // open's parts as well, which is the moment they could wrongly be applied.
        held.gate.removeVideoScreen();
        QTRY_VERIFY_WITH_TIMEOUT(second.done && second.catalog->savedAt(), 20000);
        // The first open's parts were dropped: nothing applied, told or written.
        QVERIFY(first.arrived.isEmpty());
        QVERIFY(first.catalog->vod()->empty());
        // A dropped open leaves its catalogue as it stood, with both parts still pending, since
        // nobody will complete it.
        QCOMPARE(first.catalog->pending().size(), 2);
        QVERIFY(!first.catalog->savedAt());
        QVERIFY(!QFileInfo::exists(fx.folder()));
        QCOMPARE(second.arrived.size(), 2);
        QVERIFY(sync.catalog() == second.catalog);
    }

    void laterRefreshIsNotOverwrittenByAnOlderBackgroundPart_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("part");
        QTest::newRow("movies") << "get_vod_streams" << "vod";
        QTest::newRow("series") << "get_series" << "series";
    }
    void laterRefreshIsNotOverwrittenByAnOlderBackgroundPart() {
        QFETCH(QString, action);
        QFETCH(QString, part);
        FakeClockGuard guard;
        Fixture fx;
        // The open's request for the part is answered late, with the
        // catalogue as it was when asked.
        ListSync sync(fx.dir.path());
        OpenRun run;
        QVERIFY(openWithALatePart(sync, fx, run, guard.clock, action, part));

        fx.peer.useCatalog(changedCatalog());
        BoolRun r;
        auto t = runBool(sync.refresh(fx.client()), &r);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QVERIFY(r.value);
        const qint64 refreshedAt = guard.clock.nowMs();
        QCOMPARE(sizeOf(run.catalog->vod()), 60);
        QCOMPARE(sizeOf(run.catalog->series()), 20);
        // Relies on the refresh being done within the 4 s of real time that the old reply takes.
        QVERIFY(!run.arrived.contains(part));

        // The old reply lands now: it is dropped, the refreshed part stays,
        // in the catalogue and on disk.
        guard.clock.advance(1000);
        QTRY_VERIFY_WITH_TIMEOUT(run.arrived.contains(part), 20000);
        // The arrival has been announced, but an overwrite or a second cache write might still
        // follow; this leaves real time for it to show before the sizes are checked.
        QTest::qWait(50);
        QCOMPARE(sizeOf(run.catalog->vod()), 60);
        QCOMPARE(sizeOf(run.catalog->series()), 20);
        QCOMPARE(sizeOf(run.catalog->live()), 50);
        QVERIFY(run.catalog->pending().isEmpty());
        QVERIFY(run.catalog->failed().isEmpty());
        QTRY_VERIFY(run.catalog->savedAt() && run.catalog->savedAt()->toMSecsSinceEpoch() >= refreshedAt);
        auto read = CatalogCache::read(fx.folder());
        QVERIFY(read);
        QCOMPARE(sizeOf(read->items[4]), 60);
        QCOMPARE(sizeOf(read->items[5]), 20);
        QCOMPARE(sizeOf(read->items[0]), 50);
    }

    // A retry that overtakes the open's own background fetch: when the older
    // copy lands it is dropped, and the listeners hear that nothing is pending.
    void partOvertakenByARetryStillNotifies() {
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(fx.dir.path());
        OpenRun run;
        QVERIFY(openWithALatePart(sync, fx, run, guard.clock, "get_vod_streams", "vod"));
        // The series sends a change signal of its own. It has to be in before the listener is
        // attached, or the counts of 1 and 2 below would be off.
        QTRY_VERIFY_WITH_TIMEOUT(run.arrived.contains("series"), 20000);

        QStringList heardPending;
        int notes = 0;
        connect(run.catalog.get(), &Catalog::changed, this, [&] {
            ++notes;
            heardPending = run.catalog->pendingNames();
        });
        BoolRun r;
        auto t = runBool(sync.retryPart(fx.client(), run.catalog, "vod"), &r);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QVERIFY(r.value);
        QCOMPARE(notes, 1);
        QVERIFY(heardPending.contains("vod"));  // the open's own fetch still runs

        guard.clock.advance(1000);
        QTRY_VERIFY_WITH_TIMEOUT(run.arrived.contains("vod"), 20000);
        QVERIFY(run.catalog->pending().isEmpty());
        // The second signal comes although the movies did not change: the late copy is dropped,
        // but the pending mark goes, and a listener that shows a loading state has to hear of it.
        QCOMPARE(notes, 2);
        QVERIFY(heardPending.isEmpty());
    }

    void refreshThatFailsChangesNothing_data() {
        faultRows({{"fourth part times out", "get_series_categories", PeerFault::Hang},
                   {"movies 500", "get_vod_streams", PeerFault::Status},
                   {"series object", "get_series", PeerFault::WrongType},
                   {"live truncated", "get_live_streams", PeerFault::Truncated},
                   {"live Blocked", "get_live_streams", PeerFault::Blocked},
                   {"movies rate-limited", "get_vod_streams", PeerFault::RateLimited}});
    }
    void refreshThatFailsChangesNothing() {
        QFETCH(QString, action);
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(fx.dir.path());
        OpenRun run;
        auto catalog = openFully(sync, fx, run);
        const Untouched kept{catalog, fx.folder()};
        const auto live = catalog->live();
        const auto savedAt = catalog->savedAt();

        fx.peer.useCatalog(changedCatalog());
        const PeerFault f = rowFault();
        fx.peer.setFault(action, f);
        QSignalSpy changed(catalog.get(), &Catalog::changed);
        BoolRun r;
        auto task = runBool(sync.refresh(fx.client()), &r);
        if (f.kind == PeerFault::Hang) {
            // The second request, after the open's, must be out before the clock moves. Its 60 s
            // start with the request, so an earlier jump would be spent before the time-out began
            // to run.
            QTRY_COMPARE(fx.peer.count(action), 2);
            guard.clock.advance(60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QVERIFY(!r.value);
        QVERIFY(kept.still());
        // Pointers are compared, so the live list must be the very same object. Live is fetched
        // first, so in rows where a later part fails, new live items were already in hand and had
        // to be thrown away.
        QVERIFY(catalog->live() == live);
        QCOMPARE(catalog->savedAt(), savedAt);
        QCOMPARE(changed.count(), 0);
        // Parts are fetched one after another: nothing after the failed one.
        for (int i = int(kActions.indexOf(action)) + 1; i < kActions.size(); ++i)
            QCOMPARE(fx.peer.count(kActions[i]), 1);
    }

    void refreshReplacesAllSixAndClearsStale() {
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(agedCache(fx, guard.clock, 2 * 3600000));
        OpenRun run;
        QVERIFY(openToEnd(sync, fx, run));
        QVERIFY(sync.stale());
        auto catalog = run.catalog;
        // Gives the refresh a failed mark to clear. It is set before the spy exists, so a signal
        // from it cannot disturb the count.
        catalog->addFailed("vod");

        fx.peer.useCatalog(changedCatalog());
        QStringList parts;
        QSignalSpy changed(catalog.get(), &Catalog::changed);
        BoolRun r;
        auto t = runBool(sync.refresh(fx.client(), {}, [&](const QString &p, qsizetype n) {
                             parts << p + "=" + QString::number(n);
                         }),
                         &r);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QVERIFY(r.value);
        // The parts come one after another in a refresh, so unlike in an open the order is fixed
        // and needs no sorting.
        QCOMPARE(parts, (QStringList{"live=50", "live_cats=3", "vod_cats=4", "series_cats=2", "vod=60",
                                     "series=20"}));
        QCOMPARE(int(catalog->live()->size()), 50);
        QCOMPARE(int(catalog->series()->size()), 20);
        QVERIFY(catalog->failed().isEmpty());
        QVERIFY(!sync.stale());
        // One signal for all six parts: they are swapped in together, and a listener does not see
        // new movies next to old categories.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(catalog->savedAt()->toMSecsSinceEpoch(), guard.clock.nowMs());
        auto read = CatalogCache::read(fx.folder());
        QVERIFY(read);
        QCOMPARE(sizeOf(read->items[4]), 60);
        QCOMPARE(read->atMs, guard.clock.nowMs());
    }

    void staleRefreshGivesUpAtItsCap() {
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(agedCache(fx, guard.clock, 2 * 3600000));
        OpenRun run;
        QVERIFY(openToEnd(sync, fx, run));
        QVERIFY(sync.stale());
        const Untouched kept{run.catalog, fx.folder()};

        // As on the boot screen: the refresh races a 60 s cap, and its abandon
        // test answers true once the cap has passed.
        fx.peer.setFault("get_vod_streams", PeerFault::of(PeerFault::Hang));
        const qint64 start = guard.clock.monotonicMs();
        // Takes the start by value and reads the current fake clock on each call, so it turns true
        // at exactly 60000 ms, together with the deadline of the race.
        ListSync::AbandonFn capPassed = [start] { return Clock::get().monotonicMs() - start >= 60000; };
        std::optional<bool> raced;
        bool raceDone = false;
        // What the coroutine needs is passed as parameters, which live in its frame. Captures
        // would live in the lambda object and be lost if that went away first.
        auto race = [](QCoro::Task<bool> refresh, std::optional<bool> *out, bool *done) -> QCoro::Task<> {
            auto r = co_await firstOrDeadline(std::move(refresh), 60000);
            *out = r;
            *done = true;
        };
        BoolRun running;
        auto runningTask = runBool(sync.refresh(fx.client(), capPassed), &running);
        // A second caller shares the run (its cap has not passed yet).
        auto raceTask = race(sync.refresh(fx.client(), capPassed), &raced, &raceDone);
        QTRY_COMPARE(fx.peer.count("get_vod_streams"), 2);  // the open's and the refresh's
        QCOMPARE(fx.peer.count("get_live_streams"), 2);
        guard.clock.advance(59999);
        QVERIFY(!raceDone);
        guard.clock.advance(1);
        // Resumed inside the advance, so no event loop is needed. An empty optional means that the
        // deadline won; a refresh that had failed in time would have given false instead.
        QVERIFY(raceDone);
        QVERIFY(!raced.has_value());  // the cached catalogue is used
        // The abandoned run ends at the hung part's 90 s time-out and touches nothing.
        QVERIFY(!running.done);
        // 60000 + 30000 makes the 90 s that the movies request is allowed. The first caller still
        // waits on the shared run, so it gets its answer only now, and that answer is false.
        guard.clock.advance(30000);
        QTRY_VERIFY(running.done);
        QVERIFY(!running.value);
        QVERIFY(kept.still());
        QVERIFY(sync.stale());
    }

    void refreshIsSharedUnlessAbandoned() {
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(fx.dir.path());
        OpenRun run;
        openFully(sync, fx, run);
        // Clears the six requests of the open, so the counts below belong to the refreshes alone.
        fx.peer.clearRequests();

        // Two callers, one run.
        BoolRun a, b;
        int secondParts = 0;
        auto ta = runBool(sync.refresh(fx.client(), [] { return false; }), &a);
        auto tb = runBool(sync.refresh(fx.client(), {}, [&](const QString &, qsizetype) { ++secondParts; }), &b);
        QTRY_VERIFY_WITH_TIMEOUT(a.done && b.done, 20000);
        QVERIFY(a.value && b.value);
        QCOMPARE(fx.peer.count("get_live_streams"), 1);
        // A caller that joins a running refresh gets its result but no progress: the parts are
        // reported to the caller that started it.
        QCOMPARE(secondParts, 0);

        // The running one gives up: a new one starts beside it.
        fx.peer.clearRequests();
        fx.peer.setFault("get_vod_streams", PeerFault::of(PeerFault::Hang).once());
        bool giveUp = false;
        BoolRun c, d;
        auto tc = runBool(sync.refresh(fx.client(), [&] { return giveUp; }), &c);
        QTRY_COMPARE(fx.peer.count("get_vod_streams"), 1);
        // Flipped while the first run hangs on the movies. The next call finds that the running
        // refresh has been abandoned and starts its own, which is why live is asked for twice. The
        // hang was good for one request, so the new run gets its movies.
        giveUp = true;
        auto td = runBool(sync.refresh(fx.client()), &d);
        QTRY_VERIFY_WITH_TIMEOUT(d.done, 20000);
        QVERIFY(d.value);
        QCOMPARE(fx.peer.count("get_live_streams"), 2);
        QVERIFY(!c.done);
        guard.clock.advance(90000);
        QTRY_VERIFY(c.done);
        QVERIFY(!c.value);
    }

    void refreshAbandonedAtTheLastPartChangesNothing() {
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(fx.dir.path());
        OpenRun run;
        const Untouched kept{openFully(sync, fx, run), fx.folder()};
        fx.peer.useCatalog(changedCatalog());
        // The caller's cap passes while the last part is on its way.
        int seen = 0;
        BoolRun r;
        // The test turns true once the fifth part has been counted, while the series is still to
        // come. The sixth part is then neither counted nor applied, so the abandon test has to be
        // asked again after the last fetch and before the swap.
        auto t = runBool(sync.refresh(fx.client(), [&] { return seen >= 5; },
                                      [&](const QString &, qsizetype) { ++seen; }),
                         &r);
        QTRY_VERIFY_WITH_TIMEOUT(r.done, 20000);
        QVERIFY(!r.value);
        QCOMPARE(seen, 5);
        QVERIFY(kept.still());
    }

    void retryAfterStopStartsAnew() {
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(fx.dir.path());
        // A retry works on whatever catalogue it is given, so no open is needed first.
        auto catalog = std::make_shared<Catalog>();
        fx.peer.setFault("get_vod_streams", PeerFault::of(PeerFault::Hang).once());
        BoolRun a;
        auto ta = runBool(sync.retryPart(fx.client(), catalog, "vod"), &a);
        QTRY_COMPARE(fx.peer.count("get_vod_streams"), 1);
        QVERIFY(sync.partBusy("vod"));
        // After stop() the part is free again, though the first request still hangs. The second
        // retry must therefore send a request of its own and not join the old one, which would
        // keep it waiting for 90 s.
        sync.stop();
        QVERIFY(!sync.partBusy("vod"));
        BoolRun b;
        auto tb = runBool(sync.retryPart(fx.client(), catalog, "vod"), &b);
        QTRY_VERIFY(b.done);
        QVERIFY(b.value);
        QCOMPARE(fx.peer.count("get_vod_streams"), 2);
        QCOMPARE(int(catalog->vod()->size()), 800);
        // Only five parts are in hand: no cache.
        QVERIFY(!QFileInfo::exists(fx.folder()));
        guard.clock.advance(90000);  // the first one times out, and its result is dropped
        QTRY_VERIFY(a.done);
        // The old caller still gets an answer, and it is false; the 800 movies from the second
        // retry stay.
        QVERIFY(!a.value);
        QCOMPARE(int(catalog->vod()->size()), 800);
    }

    void dropDeletesTheListCache() {
        FakeClockGuard guard;
        Fixture fx;
        ListSync sync(fx.dir.path());
        OpenRun run;
        openFully(sync, fx, run);
        QVERIFY(QFileInfo::exists(fx.folder()));
        sync.drop(fx.login());
        // Polled, because the folder may go only after drop() has returned.
        QTRY_VERIFY(!QFileInfo::exists(fx.folder()));
        // These limits explain the jumps in the tests above: 90 s for a hanging movies request, 60
        // s for live or a category list.
        QCOMPARE(ListSync::timeoutFor("vod"), qint64(90000));
        QCOMPARE(ListSync::timeoutFor("series"), qint64(90000));
        QCOMPARE(ListSync::timeoutFor("live_cats"), qint64(60000));
    }
};

// Runs the tests with an event loop but without a display. The moc file has to be included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestListSync)
#include "test_list_sync.moc"
