/*
 * Checks the rules that decide which titles belong together and which ones a search finds, on
 * small lists built in memory. A name is folded and stripped of tags and year to a version key;
 * otherVersions compares those keys, then the years, and asks a predicate about the category.
 * similarItems works by category and order instead, and leaves out the ids it is given. Credits
 * and person queries are folded as well, so that accents, case and spacing do not separate equal
 * names.
 */
#include "provider/related_titles.h"

#include <QtTest>

namespace {
// The year comes before the date added, the reverse of the helper in test_related_memo.cpp. Both
// are integers, so a call copied from there would compile with the two swapped.
VodItem movie(const QString &id, const QString &name, const QString &cat = "1", int year = 0, qint64 added = 0) {
    VodItem v;
    v.streamId = id;
    v.name = name;
    v.categoryId = cat;
    v.year = year;
    v.added = added;
    return v;
}

QStringList idsOf(const std::vector<VodItem> &items) {
    QStringList out;
    for (const VodItem &v : items) out << v.streamId;
    return out;
}

// Switches the category test off where a case is about keys, years or the limit.
const auto anyCategory = [](QStringView) { return true; };
} // namespace

// The class has no members, so the tests share no state and can run alone or in any order.
class TestRelatedTitles : public QObject {
    Q_OBJECT
private slots:
    // Of several directors the first one counts: with "A, B" the B comes back without a star, from
    // the cast. A repeat is found by its folded form, so " jose " is dropped and the director's
    // spelling "José" stays. Empty pieces between commas give no name.
    void credits_data() {
        QTest::addColumn<QString>("director");
        QTest::addColumn<QString>("cast");
        QTest::addColumn<QStringList>("names");  // "*" marks the director
        QTest::newRow("director first, repeats dropped") << "A, B" << "B, C, C" << QStringList{"*A", "B", "C"};
        QTest::newRow("repeat found folded") << QString::fromUtf8("José") << QString::fromUtf8(" jose , Ana,, ")
                                             << QStringList{QString::fromUtf8("*José"), "Ana"};
        QTest::newRow("ten cast names at most") << ""
                                                << "c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12"
                                                << QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"};
        QTest::newRow("nothing") << " , " << "" << QStringList{};
    }
    void credits() {
        QFETCH(QString, director);
        QFETCH(QString, cast);
        QFETCH(QStringList, names);
        QStringList got;
        // The star puts the director flag into the text, so a single comparison covers names,
        // flags and order.
        for (const CreditName &c : creditNames(director, cast)) got << (c.director ? "*" : "") + c.name;
        QCOMPARE(got, names);
    }

    // Tags and years go whether they stand in brackets, after a dash or as plain words. A name
    // that is nothing but a tag keeps it, so "4K" gives "4k" and not an empty key, which would
    // rule out any versions.
    void versionKeys_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("year and tags off") << QString::fromUtf8("Matrix [4K] Dual Áudio (1999)") << "matrix";
        QTest::newRow("dash year") << "Matrix - FHD - 1999" << "matrix";
        QTest::newRow("plain") << QString::fromUtf8("Ação") << "acao";
        QTest::newRow("only a tag") << "4K" << "4k";
        QTest::newRow("empty") << "" << "";
    }
    void versionKeys() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(versionKey(name), key);
    }

    // Years clash when both titles have one and they differ. The title itself is left out of its
    // versions, but "8", with the same name and another id, is one of them.
    void otherVersionsFollowKeyAndYear() {
        const std::vector<VodItem> items = {
            movie("1", "Matrix (1999)"),
            movie("2", "Matrix 4K (1999)"),
            movie("3", "Matrix Dublado", "1", 1999),          // year from the fields
            movie("4", "Matrix Legendado (2003)"),            // another year
            movie("5", "Matrix Dual"),                         // no year on either side counts
            movie("6", "Matrix HD (1999)", "9"),              // category not allowed
            movie("7", "Matrix Reloaded (1999)"),              // another version key
            movie("8", "Matrix (1999)"),
        };
        const auto notNine = [](QStringView cat) { return cat != u"9"; };
        QCOMPARE(idsOf(otherVersions(items[0], items, movieFields, notNine, 100)), (QStringList{"2", "3", "5", "8"}));
        // The limit keeps the first matches in list order: "2" and "3" fill it, and "5", "6" and
        // "8" are cut.
        QCOMPARE(idsOf(otherVersions(items[0], items, movieFields, anyCategory, 2)), (QStringList{"2", "3"}));
        // From the 2003 title, every 1999 one is another year, which leaves "5", the one without a
        // year.
        QCOMPARE(idsOf(otherVersions(items[3], items, movieFields, anyCategory, 100)), (QStringList{"5"}));

        // A key with another first word is never a version, even with an equal version key.
        // ("br: Dune" keeps "br" in its key; both version keys are "br: dune".)
        const std::vector<VodItem> prefixed = {movie("1", "BR: Dune (2021)"), movie("2", "br: Dune (2021)"),
                                               movie("3", "BR: Dune 4K (2021)")};
        QCOMPARE(idsOf(otherVersions(prefixed[0], prefixed, movieFields, anyCategory, 100)), QStringList{"3"});
        // No version key: nothing.
        const std::vector<VodItem> blank = {movie("1", ""), movie("2", "")};
        // Both keys are empty and therefore equal. Without this rule, all nameless titles would be
        // versions of each other.
        QVERIFY(otherVersions(blank[0], blank, movieFields, anyCategory, 100).empty());
    }

    // lastModified stands in while added is 0. Once added is set it wins, even when it is the
    // smaller value, as 10 against 50 shows.
    void seriesFieldsFallBackToLastModified() {
        SeriesItem s;
        s.seriesId = "7";
        s.name = "Show";
        s.lastModified = 50;
        QCOMPARE(seriesFields(s).added, 50);
        s.added = 10;
        QCOMPARE(seriesFields(s).added, 10);
        QCOMPARE(seriesFields(s).id.toString(), "7");
    }

    void similarInCategoryAndOrder() {
        std::vector<VodItem> items;
        // Odd and even numbers form two categories of 15. The number is padded to two digits so
        // that order by name equals order by number; unpadded, "T10" would sort before "T4" in a
        // plain comparison.
        for (int i = 1; i <= 30; ++i) items.push_back(movie(QString::number(i), QString("T%1").arg(i, 2, 10, QChar('0')), i % 2 ? "odd" : "even", 0, i));
        const QSet<QString> excluded{"3", "5"};
        const QStringList newest = idsOf(similarItems(items[0], items, movieFields, excluded, CatalogOrder::newest));
        QCOMPARE(newest.size(), 12);  // 15 odd items less the item and two excluded
        QCOMPARE(newest.first(), "29");
        // 1 is the title itself and 3 and 5 are excluded, so the oldest odd item left is 7.
        QCOMPARE(newest.last(), "7");
        QVERIFY(!newest.contains("1") && !newest.contains("3") && !newest.contains("2"));
        const QStringList az = idsOf(similarItems(items[1], items, movieFields, {}, CatalogOrder::alphabetical));
        QCOMPARE(az.first(), "4");
        // 15 even items less the title, "2". Nothing is excluded here, and the limit of 20 is not
        // reached.
        QCOMPARE(az.size(), 14);

        std::vector<VodItem> many;
        for (int i = 0; i < 40; ++i) many.push_back(movie(QString::number(i), "X", "c"));
        // 39 candidates are cut to 20. They all share the name "X" and still come back, so
        // similarItems does not look for versions itself: a caller that wants them out must pass
        // their ids as excluded.
        QCOMPARE(similarItems(many[0], many, movieFields, {}, CatalogOrder::oldest).size(), size_t(20));
    }

    // The title "X" occurs in none of the queries, so those rows can match through cast or
    // director alone. Spaces do not count on either side. In the comma row the query runs from the
    // end of the cast into the director, as in "ruipato,rui". People are not searched for "an",
    // but three letters, as in "rui", are enough.
    void textMatch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cast");
        QTest::addColumn<QString>("director");
        QTest::addColumn<bool>("matches");
        QTest::newRow("title folded") << "acao" << QString::fromUtf8("Ação Total") << "" << "" << true;
        QTest::newRow("two words in cast") << "Ana Lima" << "X" << "Rui Pato, Ana Lima" << "" << true;
        QTest::newRow("cast without the space") << "Ana Lima" << "X" << "AnaLima" << "" << true;
        QTest::newRow("query without the space") << "analima" << "X" << "Ana Lima" << "" << true;
        QTest::newRow("director") << "rui" << "X" << "" << "Rui Pato" << true;
        QTest::newRow("across the comma") << "pato,rui" << "X" << "Rui Pato" << "Rui" << true;
        QTest::newRow("two letters never in cast") << "an" << "X" << "Ana" << "" << false;
        QTest::newRow("alias form") << "L Montevar" << "X" << "Lia Montevar" << "" << true;
        QTest::newRow("no match") << "zed" << "X" << "Ana" << "Rui" << false;
    }
    void textMatch() {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QString, cast);
        QFETCH(QString, director);
        QFETCH(bool, matches);
        QCOMPARE(matchesCatalogText(query, title, cast, director), matches);
    }

    // The quick test gets a name and a key and may not say no to the name's own key, or a caller
    // filtering with it would lose a version. The names mix tags, combining marks, unusual spaces
    // and letters whose folding is special.
    void nameTestNeverMissesAVersionKey() {
        const QStringList names = {QString::fromUtf8("[PT] Ação Total (1999) 4K"), QString::fromUtf8("İstanbul Günleri"),
                                   QString::fromUtf8(" E\u0301clair\u00a0 \t Noir - 2001"), "BR: Dune Part Two [L]",
                                   QString::fromUtf8("Straße  (Dublado)"), "Filme:Parte2 - FHD", "  ", "4K",
                                   QString::fromUtf8("Noite \u0301 Alta\u0085 Dual")};
        for (const QString &name : names)
            QVERIFY2(relateddetail::mayHaveVersionKey(name, versionKey(name)), qPrintable(name));
        // Every code unit of the basic plane, before a letter, folds as foldText folds it.
        for (char32_t u = 1; u <= 0xFFFF; ++u) {
            // Half of a surrogate pair is no character on its own. The counter is a char32_t
            // because a 16-bit one would wrap from 0xFFFF to 0 and the loop would not end.
            if (QChar::isSurrogate(u)) continue;
            // The "x" keeps the folded name from being empty when the unit before it folds away,
            // so there is still something to compare.
            const QString name = QString(QChar(u)) + u'x';
            QVERIFY2(relateddetail::mayHaveVersionKey(name, foldText(name)), qPrintable(QString::number(u, 16)));
        }
        // The test must also be able to say no: here to a different letter, then to a key longer
        // than the name, then to a key that starts at the second word.
        QVERIFY(!relateddetail::mayHaveVersionKey(QString::fromUtf8("Ação"), u"acx"));
        QVERIFY(!relateddetail::mayHaveVersionKey(u"Dune", u"dunes"));
        QVERIFY(!relateddetail::mayHaveVersionKey(u"The Dune", u"dune"));
    }

    // Case, outer spaces and repeated spaces go first. The joined form and both shortened forms
    // then lead to the same full name, while a name without an alias, such as "Zoë", is just
    // folded.
    void personQueryAliases() {
        QCOMPARE(personQuery(u"  LIA   Montevar "), "lia montevar");
        for (const QString alt : {"LiaMontevar", "l montevar", "Lia M"}) QCOMPARE(personQuery(alt), "lia montevar");
        QCOMPARE(personQuery(QString::fromUtf8("Zoë")), QString::fromUtf8("zoe"));
    }
};

// The macro defines main, so this file builds as a program of its own and cannot be linked
// together with the other test file.
QTEST_GUILESS_MAIN(TestRelatedTitles)
#include "test_related_titles.moc"
