// The "My list" state over a seeded session on the fake clock: the entries of
// each filter and their order, the count in the kicker, the hero that follows
// a resting focus and is cleared by a filter, the column formula at its
// clamps, a favourite taken off that leaves the grid, and a big catalogue
// walked in slices.

#include "screens/mylist/my_list_state.h"
#include "session/session_fixture.h"
#include "ui/kit/ui_strings.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {
// Wraps the items in a shared vector that is const, the form the catalogue parts are set with
// below.
template <typename T>
std::shared_ptr<const std::vector<T>> list(std::vector<T> items) {
    return std::make_shared<const std::vector<T>>(std::move(items));
}

VodItem movie(const QString &id, const QString &name) {
    VodItem m;
    m.streamId = id;
    m.name = name;
    m.icon = "http://img/m" + id + ".jpg";
    m.rating = "7.1";
    return m;
}

// The backdrop is optional so that a test can have a series with a wide picture (7) and one with
// only its cover (8).
SeriesItem show(const QString &id, const QString &name, const QString &backdrop = {}) {
    SeriesItem s;
    s.seriesId = id;
    s.name = name;
    s.cover = "http://img/s" + id + ".jpg";
    s.backdropPath = backdrop;
    s.plot = "Plot " + id;
    return s;
}

// An episode's seriesId is what ties it to a card in the grid; for a movie it stays empty.
WatchEntry watched(const QString &kind, const QString &id, const QString &seriesId = {}) {
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = seriesId;
    e.title = kind + id;
    return e;
}

// Member order matters: destruction runs backwards, so the model tester goes before the state that
// owns the entries, and the state before the fixture that owns the session.
struct MyList {
    SessionFixture fx;
    MyListState state;
    std::unique_ptr<QAbstractItemModelTester> tester;

    MyList() {
        fx.answerOneList();
        fx.make();
        fx.startSettled();
        fx.settleBackground();
        // The catalogue is filled only after start-up and background work have settled, and
        // notify() then announces the new content to the session's listeners.
        Catalog &c = *fx.session->catalog();
        c.set(CatalogPart::vod, list<VodItem>({movie("1", "Alpha (2001)"), movie("2", "Beta"), movie("3", "Gamma")}));
        c.set(CatalogPart::series, list<SeriesItem>({show("7", "Dark (2017)", "http://img/b7.jpg"), show("8", "Eight")}));
        fx.session->notify();
    }
    AppSession &session() { return *fx.session; }
    // Marks the title, or takes the mark off when it is on.
    void favourite(const QString &kind, const QString &id) { fx.finish(session().prefs().toggleFavorite(kind, id)); }
    void open() {
        // Tests add favourites and history before this call, so the first fill already contains
        // them. The tester stays attached and checks the model's consistency through every later
        // change.
        state.setSession(fx.session.get());
        tester = std::make_unique<QAbstractItemModelTester>(state.entries());
    }
    QStringList keys() {
        QStringList out;
        // A key is "m" or "s" followed by the id, so one list shows kind, identity and order.
        for (const CardRow &r : state.entries()->rows()) out << r.key;
        return out;
    }
};
} // namespace

class TestMyList : public QObject {
    Q_OBJECT
private slots:
    void init() { Strings::setLang(QStringLiteral("en")); }

    void filtersGiveTheirEntriesInOrder() {
        MyList l;
        // Added in this order; a movie no longer in the catalogue still counts.
        l.favourite("series", "8");
        l.favourite("movie", "2");
        l.favourite("movie", "99");
        l.favourite("series", "7");
        l.favourite("movie", "1");
        // Newest first: an episode of 7, movie 3, another episode of 7, movie 1 (a favourite too).
        l.fx.finish(l.session().prefs().saveHistory(watched("movie", "1")));
        l.fx.finish(l.session().prefs().saveHistory(watched("episode", "71", "7")));
        l.fx.finish(l.session().prefs().saveHistory(watched("movie", "3")));
        l.fx.finish(l.session().prefs().saveHistory(watched("episode", "72", "7")));
        // The newest history entry, but its movie isn't in the catalogue, so it gets no card under
        // the watched filter.
        l.fx.finish(l.session().prefs().saveHistory(watched("movie", "404")));
        l.open();
        // Movies come before series, and each group keeps the order in which it was added: 2
        // before 1, 8 before 7. Movie 99 has no catalogue item and so no card, yet the kicker
        // counts it, giving 5 titles for 4 cards.
        QCOMPARE(l.keys(), (QStringList{"m2", "m1", "s8", "s7"}));
        QCOMPARE(l.state.kicker(), QString("My list · 5 titles"));
        l.state.selectFilter(MyListState::movies);
        QCOMPARE(l.keys(), (QStringList{"m2", "m1"}));
        l.state.selectFilter(MyListState::series);
        QCOMPARE(l.keys(), (QStringList{"s8", "s7"}));
        l.state.selectFilter(MyListState::watched);
        // Newest first, with one card per title: episodes 72 and 71 both lead to series 7, which
        // keeps the place of the newer one.
        QCOMPARE(l.keys(), (QStringList{"s7", "m3", "m1"}));
        // The count is that of the favourites, whichever filter is chosen; the grid holds three
        // cards at this point.
        QCOMPARE(l.state.kicker(), QString("My list · 5 titles"));
    }

    void emptyListsAndTheCount() {
        MyList l;
        l.open();
        QVERIFY(l.keys().isEmpty());
        QVERIFY(!l.state.hasHero());
        // Without a hero the title falls back to the page's own name.
        QCOMPARE(l.state.heroTitle(), QString("My list"));
        QCOMPARE(l.state.kicker(), QString("My list · 0 titles"));
        QCOMPARE(l.state.emptyTitle(), QString("Your list is empty"));
        l.state.selectFilter(MyListState::watched);
        QCOMPARE(l.state.emptyTitle(), QString("Nothing watched yet"));
        l.favourite("movie", "3");
        l.session().notify();
        // One favourite switches to the singular form, and the count is updated although the
        // watched filter is still selected.
        QCOMPARE(l.state.kicker(), QString("My list · 1 title"));
    }

    void theHeroFollowsARestingFocusAndTheFilterClearsIt() {
        MyList l;
        l.favourite("movie", "1");
        l.favourite("series", "7");
        l.open();
        // The first entry by default: a movie's picture is its poster.
        QCOMPARE(l.state.heroTitle(), QString("Alpha"));
        QCOMPARE(l.state.heroYear(), QString("2001"));
        QCOMPARE(l.state.heroKind(), QString("Movie"));
        QCOMPARE(l.state.heroPicture(), QString("http://img/m1.jpg"));
        l.state.focusEntry("s7");
        // The hero changes after 250 ms of rest, so 249 must leave it alone.
        l.fx.clock().advance(249);
        QCOMPARE(l.state.heroTitle(), QString("Alpha"));
        // A newer focus starts the wait again.
        l.state.focusEntry("m1");
        l.state.focusEntry("s7");
        // 498 ms have now passed since the first focus on s7. The hero is still Alpha, which shows
        // that the wait was restarted and not merely continued; one more millisecond completes it.
        l.fx.clock().advance(249);
        QCOMPARE(l.state.heroTitle(), QString("Alpha"));
        l.fx.clock().advance(1);
        QCOMPARE(l.state.heroTitle(), QString("Dark"));
        // A series with a backdrop shows that picture and not its cover.
        QCOMPARE(l.state.heroPicture(), QString("http://img/b7.jpg"));
        QCOMPARE(l.state.heroPlot(), QString("Plot 7"));
        // This filter is already the active one; choosing it again still clears the focused hero,
        // and the first entry takes over.
        l.state.selectFilter(MyListState::all);
        QCOMPARE(l.state.heroTitle(), QString("Alpha"));
    }

    void aFavouriteTakenOffLeavesTheGrid() {
        MyList l;
        l.favourite("movie", "1");
        l.favourite("movie", "2");
        l.favourite("movie", "3");
        l.open();
        // The spies are attached after open(), so the signals of the first fill aren't counted.
        QSignalSpy removed(l.state.entries(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(l.state.entries(), &QAbstractItemModel::modelReset);
        l.favourite("movie", "2");
        l.session().notify();
        QCOMPARE(l.keys(), (QStringList{"m1", "m3"}));
        // The change has to arrive as a single row removal. A model reset would make attached
        // views drop their current item and selection.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);
    }

    // Walked in slices: no empty text while the titles are found, and a
    // favourite taken off meanwhile is not listed when the walk ends.
    void aBigCatalogueIsWalkedInSlices() {
        MyList l;
        std::vector<VodItem> many;
        const int n = 300000;
        many.reserve(n);
        for (int i = 0; i < n; ++i) many.push_back(movie(QString::number(i), QStringLiteral("Title")));
        l.session().catalog()->set(CatalogPart::vod, list(std::move(many)));
        l.favourite("movie", QString::number(n - 1));
        l.favourite("movie", "5");
        l.open();
        if (l.state.finding()) QVERIFY(l.keys().isEmpty());
        l.favourite("movie", "5");
        l.session().notify();
        QTRY_VERIFY(!l.state.finding());
        QCOMPARE(l.keys(), (QStringList{"m" + QString::number(n - 1)}));
        QCOMPARE(l.state.kicker(), QString("My list · 1 title"));
    }

    void columnsFromTheWidth_data() {
        // Widths are written as 1000.0 and so on because the column's type is qreal; an int would
        // not match it.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000 wide") << 1000.0 << false << 3;
        QTest::newRow("1920 wide") << 1920.0 << false << 7;
        // The upper bound of 10 columns applies here, the lower bound of 2 in the next row.
        QTest::newRow("very wide") << 5000.0 << false << 10;
        QTest::newRow("very narrow") << 300.0 << false << 2;
        // The phone flag changes the result, not just the width: 390 gives 3 columns here.
        QTest::newRow("phone") << 390.0 << true << 3;
    }
    void columnsFromTheWidth() {
        QFETCH(qreal, width);
        QFETCH(bool, phone);
        QFETCH(int, columns);
        QCOMPARE(MyListState::columns(width, phone), columns);
    }
};

QTEST_MAIN(TestMyList)
#include "test_my_list.moc"
