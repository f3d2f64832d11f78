/*
 * Checks how raw channel names become groups, quality variants and play order. A name is split
 * into a base and a tag, streams with the same base in one category form a group, and groups with
 * the same base across categories share a set. Most tests feed small stream lists to
 * LiveGroups::build and look at the result by category, stream id or set; others call single steps
 * directly. Where a test has a _data function, Qt Test runs that first and then the test once for
 * each row.
 */
#include "base/clock.h"
#include "live/live_build.h"
#include "support/sync_wait.h"

#include <QtTest>

namespace {

LiveStream stream(const QString &id, const QString &name, const QString &cat = QStringLiteral("1"),
                  const QString &icon = {}, bool archive = false) {
    LiveStream s;
    s.streamId = id;
    s.name = name;
    s.categoryId = cat;
    s.icon = icon;
    s.archive = archive;
    return s;
}

// Tags are handed over longest first; tags of equal length keep the order written here.
QStringList defaultTags() {
    QStringList t{"SD", "HD", "FHD", "4K", "UHD", "HD ALT", "FHD ALT", "HD²", "H265"};
    LiveGroups::sortByLength(t);
    return t;
}

// Without an id the order number is used as the stream id, so the variant made with order 3 can be
// looked up as "3" in the family tests.
LiveVariantPtr variant(const QString &tag, int order, const QString &id = {}) {
    return std::make_shared<LiveVariant>(stream(id.isEmpty() ? QString::number(order) : id, "X " + tag), tag, order);
}

QStringList tagsOf(const QList<LiveVariantPtr> &vs) {
    QStringList out;
    for (const auto &v : vs) out << v->tag;
    return out;
}

QStringList labelsOf(const QList<LiveVariantPtr> &vs) {
    QStringList out;
    for (const auto &v : vs) out << v->label;
    return out;
}

// A readable digest of a build, for comparing two builds.
QStringList digest(const LiveBuild &b) {
    // One line for each group in category order, then one for each set. The first group of the
    // Arena test would read g|1|ARENA|Arena|FHD|q|ARENA|2|FHD,HD.
    QStringList out;
    for (const QString &cat : b.categoryOrder)
        for (const auto &g : b.byCategory.value(cat))
            out << QStringList{g->key, g->name, g->badge, g->setKey.value_or("-"), g->best().streamId,
                               labelsOf(g->variants).join(',')}
                       .join('|');
    QStringList sets;
    for (auto it = b.sets.begin(); it != b.sets.end(); ++it) sets << it.key() + "=" + labelsOf(it->variants).join(',');
    // Sets are sorted by their text, so two equal builds compare equal whatever order the
    // container walks them in.
    sets.sort();
    return out + sets;
}

} // namespace

class TestLiveBuild : public QObject {
    Q_OBJECT
private slots:
    void split_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("tag");
        QTest::newRow("name that is a tag stays whole") << "HD" << "HD" << "";
        QTest::newRow("tag plus one character stays whole") << "A HD" << "A" << "HD";
        QTest::newRow("no space before the tag") << "SolHD" << "SolHD" << "";
        QTest::newRow("whitespace collapsed") << "  Sol \t  FHD " << "Sol" << "FHD";
        // The base keeps the case of the name, while the tag comes back as it is spelled in the
        // tag list.
        QTest::newRow("lower-case name") << "sol fhd" << "sol" << "FHD";
        QTest::newRow("longest tag wins") << "Sol HD ALT" << "Sol" << "HD ALT";
        QTest::newRow("superscript tag") << "Sol HD²" << "Sol" << "HD²";
        QTest::newRow("no tag") << "Sol Nascente" << "Sol Nascente" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void split() {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(QString, tag);
        const LiveSplit s = LiveGroups::split(name, defaultTags());
        QCOMPARE(s.base, base);
        QCOMPARE(s.tag, tag);
    }

    void tagQualities_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("rank");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QString>("word");
        // Ranks run from 4 for UHD and 4K over 3 for FHD and 2 for HD down to 1 for SD; 0 means no
        // known resolution.
        QTest::newRow("UHD") << "UHD" << 4 << false << "UHD";
        QTest::newRow("4k lower") << "4k" << 4 << false << "4K";
        QTest::newRow("FHD ALT") << "FHD ALT" << 3 << true << "FHD";
        QTest::newRow("FULL HD") << "FULL HD" << 3 << false << "FHD";
        QTest::newRow("FULLHD") << "FULLHD" << 3 << false << "FHD";
        QTest::newRow("HD2") << "HD2" << 2 << true << "HD";
        QTest::newRow("HD superscript") << "HD²" << 2 << true << "HD";
        QTest::newRow("HD superscript four") << QString("HD") + QChar(0x2074) << 2 << true << "HD";
        QTest::newRow("SD") << "SD" << 1 << false << "SD";
        // The rank ignores case but the ALT mark does not, so this tag ranks as HD without being
        // an alternative.
        QTest::newRow("alt is case sensitive") << "hd alt" << 2 << false << "HD";
        QTest::newRow("untagged") << "" << 0 << false << "";
        // A codec tag has no rank and no quality word, yet it counts as an alternative.
        QTest::newRow("H265") << "H265" << 0 << true << "";
    }
    void tagQualities() {
        QFETCH(QString, tag);
        QFETCH(int, rank);
        QFETCH(bool, alt);
        QFETCH(QString, word);
        QCOMPARE(LiveGroups::rank(tag), rank);
        QCOMPARE(LiveGroups::isAlt(tag), alt);
        QCOMPARE(LiveGroups::qualityWord(tag), word);
    }

    void cleanAndBadge_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<QString>("badge");
        // Quality words are taken off the end as a run and together form the badge.
        QTest::newRow("run of quality words") << "Canal HD ALT" << "Canal" << "HD ALT";
        // The digit at the end is no quality word and stops the removal at once, so HD stays in
        // the name and there is no badge.
        QTest::newRow("digit is no quality word") << "Canal HD 2" << "Canal HD 2" << "";
        QTest::newRow("alternativo") << "Sol hd alternativo" << "Sol" << "HD ALT";
        QTest::newRow("h.265") << "Sol H.265  " << "Sol" << "H265";
        QTest::newRow("no-break space") << QString("Sol") + QChar(0x00A0) + "FHD" << "Sol" << "FHD";
        // Removing the tag would leave no name, so it stays and gives no badge.
        QTest::newRow("only a tag") << "HD" << "HD" << "";
        QTest::newRow("glued") << "SolHD" << "SolHD" << "";
        QTest::newRow("plain") << " Sol " << "Sol" << "";
    }
    void cleanAndBadge() {
        QFETCH(QString, name);
        QFETCH(QString, clean);
        QFETCH(QString, badge);
        QCOMPARE(cleanChannelName(name), clean);
        QCOMPARE(LiveGroups::singleBadge(name), badge);
    }

    void distinctLabels_data() {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("labels");
        // The second HD would become HD 2, but a later tag already has that text, so it moves on
        // to HD 3 and the existing one is left alone.
        QTest::newRow("skips a taken number") << QStringList{"HD", "HD", "HD 2"} << QStringList{"HD", "HD 3", "HD 2"};
        QTest::newRow("counts on") << QStringList{"HD", "HD", "HD"} << QStringList{"HD", "HD 2", "HD 3"};
        QTest::newRow("distinct kept") << QStringList{"FHD", "HD"} << QStringList{"FHD", "HD"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void distinctLabels() {
        QFETCH(QStringList, tags);
        QFETCH(QStringList, labels);
        QCOMPARE(LiveGroups::distinctLabels(tags), labels);
    }

    void parseTags_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("tags");
        // Members are trimmed, inner spaces collapsed and letters upper-cased before duplicates
        // are dropped, so the last HD vanishes.
        QTest::newRow("comma text") << R"(" hd , fhd  alt,HD")" << QStringList{"HD", "FHD ALT"};
        // Inside a list a number is taken as text, while null and empty members are skipped. A
        // number standing alone, as in the next row, gives no tags at all.
        QTest::newRow("list with odd members") << R"([" sd", null, 4, "SD", ""])" << QStringList{"SD", "4"};
        QTest::newRow("number") << "12" << QStringList{};
        QTest::newRow("null") << "null" << QStringList{};
    }
    void parseTags() {
        QFETCH(QString, json);
        QFETCH(QStringList, tags);
        QCOMPARE(LiveGroups::parseTags(nlohmann::ordered_json::parse(json.toStdString())), tags);
    }

    void sortByLengthIsStable() {
        QStringList t{"HD", "SD", "FHD ALT", "4K", "UHD", "FHD"};
        LiveGroups::sortByLength(t);
        // UHD stays before FHD, and HD, SD and 4K keep their order, because equal lengths must not
        // be swapped.
        QCOMPARE(t, (QStringList{"FHD ALT", "UHD", "FHD", "HD", "SD", "4K"}));
    }

    void groupingOff() {
        const std::vector<LiveStream> s{stream("1", " Sol   HD "), stream("2", "Sol FHD")};
        // With grouping off, two qualities of the same channel remain two groups keyed by stream
        // id and no set is made.
        const LiveBuild b = LiveGroups::build(s, defaultTags(), false);
        const auto groups = b.byCategory.value("1");
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0]->key, QString("id|1"));
        QVERIFY(groups[0]->ungrouped);
        QVERIFY(!groups[0]->setKey);
        // Only the spaces are tidied: the name keeps its HD here, although the same word also
        // shows as the badge.
        QCOMPARE(groups[0]->name, QString("Sol HD"));
        QCOMPARE(groups[0]->badge, QString("HD"));
        QCOMPARE(groups[0]->variants[0]->label, QString("HD"));
        QVERIFY(b.sets.isEmpty());
    }

    void groupingOnWithoutTag() {
        const std::vector<LiveStream> s{stream("7", "Sol Nascente H.265")};
        // HD is the only tag given, so the tag split finds nothing in this name. The clean name
        // and the H265 badge come from the fixed quality words instead.
        const LiveBuild b = LiveGroups::build(s, QStringList{"HD"}, true);
        const auto g = b.byStreamId.value("7");
        QVERIFY(g);
        QCOMPARE(g->key, QString("id|7"));
        QVERIFY(!g->setKey);
        QCOMPARE(g->name, QString("Sol Nascente"));
        QCOMPARE(g->badge, QString("H265"));
    }

    void variantsOfOneChannelAcrossCategories() {
        const std::vector<LiveStream> s{
            stream("1", "Arena HD", "1", "", true), stream("2", "Arena FHD", "1", "a.png"),
            stream("3", "Arena FHD", "2"),          stream("4", "Arena HD", "2", "b.png"),
        };
        // Stream 1, an HD, comes first in the input and stream 2, an FHD, ranks higher. That makes
        // first() and best() differ, and shows that variants are sorted by quality.
        const LiveBuild b = LiveGroups::build(s, defaultTags(), true);
        const auto g1 = b.byCategory.value("1").value(0);
        const auto g2 = b.byCategory.value("2").value(0);
        QCOMPARE(g1->key, QString("g|1|ARENA"));
        QCOMPARE(g1->name, QString("Arena"));
        QCOMPARE(tagsOf(g1->variants), (QStringList{"FHD", "HD"}));
        QCOMPARE(g1->badge, QString("FHD"));
        QCOMPARE(g1->first().streamId, QString("1"));
        QCOMPARE(g1->best().streamId, QString("2"));
        // Stream 1 has no icon, so the group takes the one of stream 2. The archive flag goes the
        // other way: one variant with an archive is enough.
        QCOMPARE(g1->icon, QString("a.png"));
        QVERIFY(g1->archive);
        QCOMPARE(g2->icon, QString("b.png"));
        QVERIFY(!g2->archive);
        QCOMPARE(*g1->setKey, QString("q|ARENA"));
        QCOMPARE(*g2->setKey, QString("q|ARENA"));

        // One set of shared objects: relabelling across categories reaches the groups.
        const LiveSet set = b.setOf(*g1);
        QCOMPARE(set.variants.size(), 4);
        // Sorted by quality over both categories the tags are FHD, FHD, HD, HD with streams 2, 3,
        // 1 and 4, so the later of each pair gets the number 2.
        QCOMPARE(labelsOf(set.variants), (QStringList{"FHD", "FHD 2", "HD", "HD 2"}));
        // The list compares shared pointers, so this holds only if the set refers to the very
        // object in the group and not to a copy.
        QVERIFY(set.variants.contains(g2->variants[0]));
        QCOMPARE(labelsOf(g2->variants), (QStringList{"FHD 2", "HD 2"}));
        QCOMPARE(b.byStreamId.value("4"), g2);
    }

    void oneVariantPerCategoryStillDistinct() {
        const std::vector<LiveStream> s{stream("1", "Sol HD", "1"), stream("2", "Sol HD", "2")};
        const LiveBuild b = LiveGroups::build(s, defaultTags(), true);
        QCOMPARE(b.byCategory.value("1")[0]->variants[0]->label, QString("HD"));
        // Each category has a single HD, but labels are made distinct over the whole set, so the
        // second one is numbered. The badge checked below stays the plain tag.
        QCOMPARE(b.byCategory.value("2")[0]->variants[0]->label, QString("HD 2"));
        QCOMPARE(b.byCategory.value("1")[0]->badge, QString("HD"));
    }

    void singleTaggedChannelTakesItsBadge() {
        const std::vector<LiveStream> s{stream("1", "Rede Sol HD ALT")};
        const LiveBuild b = LiveGroups::build(s, defaultTags(), true);
        const auto g = b.byStreamId.value("1");
        QCOMPARE(g->name, QString("Rede Sol"));
        QCOMPARE(g->badge, QString("HD ALT"));
        QCOMPARE(g->variants[0]->label, QString("HD ALT"));
        // Even a set with one member must refer to the group's own variant object.
        QCOMPARE(b.setOf(*g).variants[0], g->variants[0]);
    }

    void oddRows() {
        // Duplicate ids, empty names and names that are only a tag yield groups, never a fault.
        const std::vector<LiveStream> s{stream("5", "Sol HD", "1"), stream("5", "Sol HD", "2"), stream("", ""),
                                        stream("9", "HD"), stream("9", "Lua")};
        const LiveBuild b = LiveGroups::build(s, defaultTags(), true);
        // The id 5 appears in two categories, and the lookup by stream id ends up at the later
        // group.
        QCOMPARE(b.byStreamId.value("5")->key, QString("g|2|SOL"));
        QCOMPARE(b.byStreamId.value("")->name, QString());
        QCOMPARE(b.byStreamId.value("")->badge, QString());
        const auto g9 = b.byStreamId.value("9");
        QCOMPARE(g9->key, QString("id|9"));
        // HD and Lua both lack a usable tag and share an id, so their keys are equal and they fall
        // into one group, named after the first.
        QCOMPARE(g9->variants.size(), 2); // same id, same group
        QCOMPARE(g9->name, QString("HD"));
        // Categories are listed once each, in the order in which the streams first mention them.
        QCOMPARE(b.categoryOrder, (QStringList{"1", "2"}));
    }

    void setOfUngroupedIsACopyOfTheSameVariants() {
        const std::vector<LiveStream> s{stream("1", "Sol HD")};
        const LiveBuild b = LiveGroups::build(s, defaultTags(), false);
        const auto g = b.byStreamId.value("1");
        const LiveSet set = b.setOf(*g);
        // No sets exist with grouping off, so setOf has to answer from the group itself, with the
        // same variant objects.
        QCOMPARE(set.variants, g->variants);
    }

    void variantOrderKeepsInputOrderOnTies() {
        const std::vector<LiveStream> s{stream("1", "Sol HD ALT"), stream("2", "Sol HD"), stream("3", "Sol HD²"),
                                        stream("4", "Sol SD"), stream("5", "Sol 4K")};
        const LiveBuild b = LiveGroups::build(s, defaultTags(), true);
        // 4K leads and SD ends the list. Among the three of HD rank the plain HD goes before the
        // alternatives, although it came second in the input, and the two alternatives keep their
        // input order.
        QCOMPARE(LiveGroups::streamIds(b.byStreamId.value("1")->variants), (QStringList{"5", "2", "1", "3", "4"}));
    }

    void playOrder_data() {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("preferred"); // index into tags, or -1
        QTest::addColumn<QStringList>("order"); // variant orders
        // The play order differs from the display order: HD is tried first, then FHD, then SD, and
        // 4K last.
        QTest::newRow("HD before FHD") << QStringList{"FHD", "HD", "SD", "4K"} << "" << -1
                                       << QStringList{"1", "0", "2", "3"};
        QTest::newRow("untagged last") << QStringList{"", "UHD", "HD"} << "" << -1 << QStringList{"2", "1", "0"};
        // Alternatives are not moved back here; variants of the same rank are played in input
        // order.
        QTest::newRow("input order within a rank") << QStringList{"HD 2", "HD", "HD ALT"} << "" << -1
                                                   << QStringList{"0", "1", "2"};
        // The remembered quality moves to the front and the rest follow in the usual order, HD
        // before FHD.
        QTest::newRow("remembered by label") << QStringList{"FHD", "HD", "SD"} << "SD" << -1
                                             << QStringList{"2", "1", "0"};
        QTest::newRow("remembered by tag") << QStringList{"FHD", "FHD", "HD"} << "FHD" << -1
                                           << QStringList{"0", "2", "1"};
        QTest::newRow("remembered unknown") << QStringList{"FHD", "HD"} << "4K" << -1 << QStringList{"1", "0"};
        // With a preferred variant given, the remembered SD is not pulled forward: FHD comes first
        // as preferred, then HD and SD in the usual order.
        QTest::newRow("preferred not repeated") << QStringList{"FHD", "HD", "SD"} << "SD" << 0
                                                << QStringList{"0", "1", "2"};
    }
    void playOrder() {
        QFETCH(QStringList, tags);
        QFETCH(QString, remembered);
        QFETCH(int, preferred);
        QFETCH(QStringList, order);
        QList<LiveVariantPtr> vs;
        // The order number equals the index in the tag list, which lets the expected lists name
        // variants by their position.
        for (int i = 0; i < tags.size(); ++i) vs << variant(tags[i], i);
        // In "remembered by tag" no label equals the remembered text, so the tag decides.
        if (QTest::currentDataTag() == QByteArray("remembered by tag")) {
            // Only the first FHD is moved to the front. The other keeps its usual place after HD,
            // which gives 0, 2, 1.
            vs[0]->label = "FHD 1";
            vs[1]->label = "FHD 2";
        }
        const auto out = LiveGroups::playOrder(vs, preferred >= 0 ? vs[preferred] : nullptr, remembered);
        QStringList got;
        for (const auto &v : out) got << QString::number(v->order);
        QCOMPARE(got, order);
    }

    void playOrderKeepsIdentity() {
        QList<LiveVariantPtr> vs{variant("FHD", 0), variant("HD", 1)};
        const auto out = LiveGroups::playOrder(vs, nullptr, {});
        // Pointers are compared, so the result must be a reordering of the given objects, not new
        // ones.
        QCOMPARE(out[0], vs[1]);
        QCOMPARE(out[1], vs[0]);
        // Trimmed and upper-cased behind q|, the same shape as the set key of a group.
        QCOMPARE(LiveGroups::rememberKey("  Sol nascente "), QString("q|SOL NASCENTE"));
    }

    void families() {
        QList<LiveVariantPtr> vs{variant("FHD", 0), variant("UHD", 1), variant("4K", 2), variant("H265", 3),
                                 variant("", 4)};
        vs[4]->label = "Extra";
        const auto fams = LiveGroups::families(vs);
        // UHD and 4K share rank 4 and become one family, so five variants give four families.
        QCOMPARE(fams.size(), 4);
        QCOMPARE(fams[0].rank, 4);
        // The 4K label wins when the family holds both tags, even though UHD comes first. A family
        // with UHD alone keeps its own name, as the next test shows.
        QCOMPARE(fams[0].label, QString("4K"));
        QCOMPARE(fams[0].variants.size(), 2);
        QCOMPARE(fams[1].label, QString("FHD"));
        // H265 and the untagged variant both have rank 0 but are not merged; each is a family of
        // its own, and the untagged one is named by its label.
        QCOMPARE(fams[2].label, QString("H265"));
        QCOMPARE(fams[3].label, QString("Extra"));
        QCOMPARE(LiveGroups::familyOf(fams, "3"), 2);
        QCOMPARE(LiveGroups::familyOf(fams, "nope"), -1);

        const LiveFamily &top = fams[0];
        // The top family holds streams 1 and 2, so stream 2 sits at index 1 and the source after
        // it is index 0 again. An unknown id also leads to the first source.
        QCOMPARE(LiveGroups::sourceIndex(top, "2"), 1);
        QCOMPARE(LiveGroups::nextSource(top, "2"), top.variants[0]); // wraps
        QCOMPARE(LiveGroups::nextSource(top, "nope"), top.variants[0]);
        // The pick follows the remembered tag if the family has it and otherwise takes the first
        // variant; an empty family gives a null pointer.
        QCOMPARE(LiveGroups::familyPick(top, "4K"), top.variants[1]);
        QCOMPARE(LiveGroups::familyPick(top, "SD"), top.variants[0]);
        QCOMPARE(LiveGroups::familyPick(top, {}), top.variants[0]);
        QVERIFY(!LiveGroups::familyPick(LiveFamily{}, {}));
    }

    void familiesUhdOnly() {
        const auto fams = LiveGroups::families({variant("UHD", 0), variant("SD", 1)});
        QCOMPARE(fams[0].label, QString("UHD"));
        QCOMPARE(fams[1].label, QString("SD"));
    }

    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "Rede Sol" << "RS";
        QTest::newRow("stop word") << "TV Sol" << "S";
        // With nothing but stop words left over, the first two letters of the name are used
        // instead.
        QTest::newRow("only stop words") << "TV HD" << "TV";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("one letter") << "A" << "A";
        // The two-letter BR is skipped as the second piece. In the row with the bracket the
        // leading symbol counts as a piece, so BR moves to third place and is kept.
        QTest::newRow("second piece of two letters") << "Sol BR Mais" << "SM";
        QTest::newRow("three at most") << "Um Dois Tres Quatro" << "UDT";
        QTest::newRow("accents kept") << QString::fromUtf8("são paulo") << QString::fromUtf8("SP");
        QTest::newRow("leading symbol counts a piece") << "(Sol) BR" << "SB";
        // A name without letters falls back to its first two characters after trimming.
        QTest::newRow("symbols only") << " ** " << "**";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(channelInitials(name), initials);
    }

    void slicedBuildMatchesWholeBuild() {
        FakeClockGuard guard; // no time passes: every check of a 0 ms slice is due
        auto list = std::make_shared<std::vector<LiveStream>>();
        for (int i = 0; i < 1000; ++i) {
            // Three streams in a row share a base but get different tags and categories: 6, 7 and
            // 8 are Canal 2 in FHD, HD and SD, in categories 6, 0 and 1. The sets therefore span
            // categories, and a build cut into slices has to join them correctly.
            const QString base = QString("Canal %1").arg(i / 3);
            const char *tags[] = {" FHD", " HD", " SD"};
            list->push_back(stream(QString::number(i), base + tags[i % 3], QString::number(i % 7)));
        }
        const LiveBuild whole = LiveGroups::build(*list, defaultTags(), true);
        auto task = LiveGroups::buildSliced(list, defaultTags(), true, 0);
        QVERIFY(!task.isReady()); // it gave the loop a turn
        // The task still has work left, so the event loop must run until it is done; the finished
        // build is then compared with the one made in a single pass.
        const LiveBuildPtr sliced = syncWait(std::move(task));
        QCOMPARE(digest(*sliced), digest(whole));
        // The digest walks categories and sets only, so the index by stream id is compared
        // separately, by its size.
        QCOMPARE(sliced->byStreamId.size(), whole.byStreamId.size());
    }
};

QTEST_GUILESS_MAIN(TestLiveBuild)
#include "test_live_build.moc"
