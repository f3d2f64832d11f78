// The playlist's sports channels: which category names read as sports, which
// channels may be offered under the lock, the kids profile and hidden
// categories, how a broadcaster's name finds its channel, and the memoised
// list with its cap.

#include "screens/sports/sports_channels.h"

#include <QtTest>

namespace {
// The order here carries no meaning: World::build() sorts a copy by length before grouping, which
// is why the shared constant can stay const.
const QStringList kTags = {"FHD", "HD", "SD", "4K"};

// The guide id is derived from the stream id, so live(1, ...) carries "1" and "e1". No stream made
// here lacks either, and the test of a missing stream id has to clear it by hand.
LiveStream live(int id, const QString &name, const QString &cat) {
    LiveStream s;
    s.streamId = QString::number(id);
    s.name = name;
    s.categoryId = cat;
    s.epgChannelId = "e" + s.streamId;
    return s;
}

struct World {
    std::vector<LiveStream> streams;
    // Two calls over the same streams give equal content in separate objects. The memo test relies
    // on that to tell comparison by pointer from comparison by value.
    LiveBuildPtr build() const {
        QStringList tags = kTags;
        LiveGroups::sortByLength(tags);
        return std::make_shared<const LiveBuild>(LiveGroups::build(streams, tags, true));
    }
};

CategoryList cats(std::vector<Category> list) { return std::make_shared<const std::vector<Category>>(std::move(list)); }

QStringList names(const QList<LiveGroupPtr> &groups) {
    QStringList out;
    for (const auto &g : groups) out << g->name;
    return out;
}
} // namespace

class TestSportsChannels : public QObject {
    Q_OBJECT
private slots:
    void sportsCategories_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sports");
        QTest::newRow("starts with a keyword") << "Esportes" << true;
        QTest::newRow("after punctuation") << "BR | ESPN HD" << true;
        // A keyword only has to start a word, not fill it, so the longer ending after "Futebol"
        // still counts.
        QTest::newRow("after a blank, longer form") << "Canais Futebolísticos" << true;
        QTest::newRow("accents and upper case folded") << "  BRASILEIRÃO   Série A" << true;
        QTest::newRow("keyword of two words") << "Band  Sports" << true;
        // A digit counts as part of the word, so "sport" in "24sport" has no word start before it,
        // unlike "ESPN" after the bar and blank in "BR | ESPN HD".
        QTest::newRow("after a digit is inside a word") << "24sport" << false;
        // "Transporte" contains the letters "sport", so a plain substring search would wrongly
        // accept it.
        QTest::newRow("inside a longer word") << "Transporte" << false;
        QTest::newRow("f1 after a letter") << "xf1" << false;
        QTest::newRow("f1 alone") << "F1 TV" << true;
        QTest::newRow("plain category") << "Notícias" << false;
        QTest::newRow("empty") << "" << false;
    }
    void sportsCategories() {
        QFETCH(QString, name);
        QFETCH(bool, sports);
        QCOMPARE(isSportsCategory(name), sports);
    }

    void allowance_data() {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("allowed");
        const QStringList all = {"Arena", "Hot Sports Adult", "Mixed"};
        // The two refusals have different causes: "Hot Sports Adult" falls by its name alone,
        // "Mixed" because its SD variant sits in category 9, which the test marks as adult.
        QTest::newRow("locked: no adult name, no adult variant") << false << false << QStringList{} << QStringList{"Arena"};
        QTest::newRow("unlocked: all") << true << false << QStringList{} << all;
        QTest::newRow("kids even when unlocked") << true << true << QStringList{} << QStringList{"Arena"};
        // Hiding category 5 removes "Mixed" even from category 1, because its FHD variant lives in
        // 5. One hidden variant is enough to refuse the whole channel.
        QTest::newRow("a variant in a hidden category") << true << false << QStringList{"5"} << QStringList{"Arena", "Hot Sports Adult"};
        QTest::newRow("its own category hidden") << true << false << QStringList{"1"} << QStringList{};
    }
    void allowance() {
        QFETCH(bool, unlocked);
        QFETCH(bool, kids);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, allowed);
        World w;
        // The three "Mixed" streams differ only by quality tag, so they form variants of one
        // channel spread over categories 1, 9 and 5.
        w.streams = {live(1, "Arena HD", "1"), live(2, "Hot Sports Adult", "1"), live(3, "Mixed HD", "1"),
                     live(4, "Mixed SD", "9"), live(5, "Mixed FHD", "5")};
        const LiveBuildPtr b = w.build();
        const QSet<QString> adult = {"9"};
        const QSet<QString> hiddenIds(hidden.begin(), hidden.end());
        QStringList got;
        for (const auto &g : b->byCategory.value("1"))
            if (sportsChannelAllowed(*g, *b, adult, unlocked, hiddenIds, kids)) got << g->name;
        QCOMPARE(got, allowed);
        // A channel without a stream id is never offered.
        LiveGroup blank = *b->byCategory.value("1").first();
        LiveStream s = blank.best();
        s.streamId.clear();
        blank.variants = {std::make_shared<LiveVariant>(s, QString())};
        // The first variant is held apart from the list, so both must be replaced. Otherwise the
        // copy would still lead to the stream that has an id.
        blank.firstVariant = blank.variants.first();
        // The other arguments are as permissive as they can be: no adult ids, unlocked, nothing
        // hidden, not kids. Only the empty stream id can cause the refusal.
        QVERIFY(!sportsChannelAllowed(blank, *b, {}, true, {}, false));
    }

    void broadcasterMatches_data() {
        QTest::addColumn<QStringList>("broadcasts");
        QTest::addColumn<QStringList>("found");
        // Streams 2 and 3 merge into one channel of category 1, while stream 6 makes another in
        // category 3, hence two results for one name.
        QTest::newRow("trailing tag and case, in both categories") << QStringList{"sportv hd"} << QStringList{"SporTV", "SporTV"};
        QTest::newRow("accents folded") << QStringList{"Rede Sól"} << QStringList{"Rede Sol"};
        QTest::newRow("plus written out") << QStringList{"Canal Plus"} << QStringList{"Canal+"};
        QTest::newRow("plus as a sign") << QStringList{"CANAL+ FHD"} << QStringList{"Canal+"};
        QTest::newRow("punctuation and blanks") << QStringList{"E.S.P.N.  2"} << QStringList{"ESPN 2"};
        // "ESPN 2" and "ESPN Extra" both contain the name, yet neither may be offered for it.
        QTest::newRow("containing is not equal") << QStringList{"ESPN"} << QStringList{};
        QTest::newRow("a general channel too") << QStringList{"Rede Sol"} << QStringList{"Rede Sol"};
        // "SporTV" and "sportv" fold to the same name, and the repeat must not double the results.
        QTest::newRow("in every category, each once, in build order")
            << QStringList{"Rede Sol", "SporTV", "sportv"} << QStringList{"Rede Sol", "SporTV", "SporTV"};
        QTest::newRow("hidden category left out") << QStringList{"Hidden One"} << QStringList{};
        QTest::newRow("adult name while locked") << QStringList{"Adult Sports"} << QStringList{};
        QTest::newRow("no names") << QStringList{"", " "} << QStringList{};
    }
    void broadcasterMatches() {
        QFETCH(QStringList, broadcasts);
        QFETCH(QStringList, found);
        World w;
        w.streams = {live(1, "Rede Sol", "2"),   live(2, "SporTV HD", "1"),    live(3, "SporTV SD", "1"),
                     live(4, "ESPN 2", "1"),     live(5, "Canal+ HD", "1"),    live(6, "SporTV HD", "3"),
                     live(7, "Hidden One", "4"), live(8, "Adult Sports", "1"), live(9, "ESPN Extra", "1")};
        const LiveBuildPtr b = w.build();
        // The adult id set is empty, so "Adult Sports" is turned away by its name under the lock,
        // and "Hidden One" by the hidden category 4.
        const auto got = sportsChannels(broadcasts, *b, {}, false, {"4"}, false, {"SD", "HD", "FHD"});
        QCOMPARE(names(got), found);
        // Equal names are allowed in the result but equal keys are not: the two "SporTV" entries
        // must be different channels, not one listed twice.
        QSet<QString> keys;
        for (const auto &g : got) keys.insert(g->key);
        QCOMPARE(keys.size(), got.size());
    }

    void memoisedListWithItsCap() {
        World w;
        // 60 sports channels over two sports categories, and a news one between.
        for (int i = 0; i < 30; ++i) w.streams.push_back(live(100 + i, "Arena " + QString::number(i), "1"));
        for (int i = 0; i < 5; ++i) w.streams.push_back(live(200 + i, "News " + QString::number(i), "2"));
        for (int i = 0; i < 30; ++i) w.streams.push_back(live(300 + i, "Gol " + QString::number(i), "3"));
        const LiveBuildPtr b = w.build();
        const CategoryList c = cats({{"1", "BR | Esportes"}, {"2", "Notícias"}, {"3", "Futebol"}});
        SportsChannelList memo;
        SportsFilters f;
        f.unlocked = true;
        const QList<LiveGroupPtr> list = memo.get(b, c, "main", f);
        // The cap is 40: all 30 "Arena" channels, then the first 10 "Gol" ones, which is why the
        // last is "Gol 9". The news category between them adds nothing.
        QCOMPARE(list.size(), 40);
        QCOMPARE(list.first()->name, QString("Arena 0"));
        QCOMPARE(list[29]->name, QString("Arena 29"));
        QCOMPARE(list.last()->name, QString("Gol 9"));
        QCOMPARE(memo.builds(), 1);

        // Same inputs: the same list, not worked out again.
        memo.get(b, c, "main", f);
        QCOMPARE(memo.builds(), 1);
        // Each input changes it.
        f.hiddenIds = {"1"};
        QCOMPARE(memo.get(b, c, "main", f).first()->name, QString("Gol 0"));
        QCOMPARE(memo.builds(), 2);
        memo.get(b, c, "p2", f);
        QCOMPARE(memo.builds(), 3);
        f.kids = true;
        memo.get(b, c, "p2", f);
        QCOMPARE(memo.builds(), 4);
        // The memo compares the build by identity, so the fifth computation happens although the
        // content is the same.
        memo.get(w.build(), c, "p2", f);  // an equal build, another object
        QCOMPARE(memo.builds(), 5);
        // A locked adult sports category is skipped whole.
        SportsFilters locked;
        locked.adultIds = {"1"};
        SportsChannelList other;
        QCOMPARE(other.get(b, c, "main", locked).first()->name, QString("Gol 0"));
        // The 30 "Gol" channels are all that is left, so this list stays below the cap.
        QCOMPARE(other.get(b, c, "main", locked).size(), 30);
    }
};

// No window system is needed, as these tests work on plain data.
QTEST_GUILESS_MAIN(TestSportsChannels)
#include "test_sports_channels.moc"
