/*
 * Checks how channel names from a panel are turned into keys and matched to the groups of a live
 * build. The fixture builds groups from a few streams and passes the same build, categories and
 * tags to homeLiveFromPanel, whose result is compared by group key. Keys starting with g| are
 * groups split by a quality tag, those starting with id| are single untagged streams.
 */
#include "live/home_live.h"

#include <QtTest>

namespace {
LiveStream stream(const QString &id, const QString &name, const QString &cat) {
    LiveStream s;
    s.streamId = id;
    s.name = name;
    s.categoryId = cat;
    return s;
}

QStringList tagsInUse() {
    QStringList tags{"HD", "FHD", "SD"};
    LiveGroups::sortByLength(tags);
    return tags;
}

// The tags have a default member initializer, so they are filled before the constructor body hands
// them to the build, although they are declared below it.
struct Fixture {
    Fixture() {
        const std::vector<LiveStream> streams = {
            stream("1", "Sol FHD", "news"),      stream("2", "Sol HD", "news"),
            stream("3", "Lua", "news"),          stream("4", "Sol SD", "sport"),  // a second group, same key
            stream("5", "Arena 18+", "sport"),   stream("6", "Hot Club", "adult"),
            stream("7", "Mar", "news"),
        };
        build = std::make_shared<const LiveBuild>(LiveGroups::build(streams, tags, true));
        cats = std::make_shared<const std::vector<Category>>(
            std::vector<Category>{{"adult", "Adultos"}, {"news", "Notícias"}, {"sport", "Esportes"}});
    }
    QStringList keysOf(const QList<LiveGroupPtr> &groups) const {
        QStringList out;
        for (const auto &g : groups) out << g->key;
        return out;
    }
    QStringList tags = tagsInUse();
    LiveBuildPtr build;
    CategoryList cats;
};
} // namespace

class TestHomeLive : public QObject {
    Q_OBJECT
private slots:
    void channelKeys_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        // A two-letter code in front is dropped in its bracket, colon or bar form. Without such a
        // mark, or with four letters, it stays part of the key.
        QTest::newRow("bracket code") << "[BR] Sol" << "sol";
        QTest::newRow("colon code") << "BR: Sol" << "sol";
        QTest::newRow("bar code") << " pt|Sol " << "sol";
        QTest::newRow("accent") << QString::fromUtf8("Sól") << "sol";
        QTest::newRow("both codes once each") << "[BR] PT: Sol" << "sol";
        QTest::newRow("four letters are no code") << "[ABCD] Sol" << "abcd sol";
        QTest::newRow("code needs the colon") << "BR Sol" << "br sol";
        QTest::newRow("punctuation collapses") << "Sol -- Notícias+ 24h" << "sol noticias 24h";
        QTest::newRow("only a code") << "[BR]" << "";
        QTest::newRow("non-latin dropped") << QString::fromUtf8("Канал") << "";
    }
    void channelKeys() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(homeChannelKey(name), key);
    }

    void panelNamesSelectGroups() {
        Fixture f;
        // The first three names all give the key sol and so yield one group. Arena and Hot Club
        // are held back, Nada and the empty name match nothing, and mar finds its channel whatever
        // the case.
        const QStringList names = {"[BR] Sol", "BR: Sol", QString::fromUtf8("Sól"), "Arena", "Hot Club", "mar", "Nada", ""};
        // Sol once (the first category's group), the 18+ and adult-category channels never.
        QCOMPARE(f.keysOf(homeLiveFromPanel(names, f.build, f.cats, f.tags)), (QStringList{"g|news|SOL", "id|7"}));
        QVERIFY(homeLiveFromPanel({}, f.build, f.cats, f.tags).isEmpty());

        // The categories decide the order the index is built in: sport first takes its Sol.
        const CategoryList sportFirst = std::make_shared<const std::vector<Category>>(
            std::vector<Category>{{"sport", "Esportes"}, {"news", "Notícias"}});
        // Stream 4, Sol SD, is the sport group's only Sol, so this key proves that the category
        // list and not the stream order decided.
        QCOMPARE(f.keysOf(homeLiveFromPanel({"Sol"}, f.build, sportFirst, f.tags)), QStringList{"g|sport|SOL"});
        // Other tags: nothing is split, so "Sol FHD" is its own key.
        QCOMPARE(f.keysOf(homeLiveFromPanel({"Sol FHD", "Sol"}, f.build, f.cats, {})), QStringList{"g|news|SOL"});
    }

    void twentyAtMost() {
        std::vector<LiveStream> streams;
        QStringList names;
        for (int i = 0; i < 30; ++i) {
            streams.push_back(stream(QString::number(i), QString("Canal %1").arg(i), "c"));
            names << QString("Canal %1").arg(i);
        }
        // With no tags each stream stays a group of its own under id| and its number, so the
        // position of the cut can be read from the key.
        const auto build = std::make_shared<const LiveBuild>(LiveGroups::build(streams, {}, true));
        const auto cats = std::make_shared<const std::vector<Category>>(std::vector<Category>{{"c", "Todos"}});
        const QList<LiveGroupPtr> groups = homeLiveFromPanel(names, build, cats, {});
        QCOMPARE(groups.size(), 20);
        // Thirty names match, and the last one kept is number 19: the first twenty stay in the
        // order of the names.
        QCOMPARE(groups.last()->key, "id|19");
    }
};

QTEST_GUILESS_MAIN(TestHomeLive)
#include "test_home_live.moc"
