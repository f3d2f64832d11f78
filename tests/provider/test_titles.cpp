/*
 * Pins down the title helpers and the catalogue ordering with small literal cases. Each slot
 * ending in `_data` declares columns and rows, and Qt Test calls the slot of the same name without
 * the suffix once per row; that slot fetches the columns by name and compares one call's result.
 * The Latin-1 slot instead compares two results of the same function, and the ordering slots build
 * their lists in place. No slot leaves state behind for another, so any one can run alone.
 */
#include "provider/titles.h"

#include <QtTest>

namespace {
// Non-ASCII characters spelled out, so the cases read the same in any editor.
const QString nbsp = QString(QChar(0x00A0));
const QString enDash = QString(QChar(0x2013));
// A combining mark: it follows its letter as a character of its own, so "E" plus this is two
// characters long.
const QString acute = QString(QChar(0x0301));
} // namespace

class TestTitles : public QObject {
    Q_OBJECT
private slots:
    // Folding lowers case, strips accents, trims the ends and turns each run of blanks into one
    // space. Punctuation and letters of other scripts stay, unlike in the keys tested further
    // down.
    void fold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents and blanks") << QString::fromUtf8("  Ação   e  Reação ") << "acao e reacao";
        QTest::newRow("combining mark dropped") << QString(u'E') + acute << "e";
        // Ø has no Unicode decomposition into O plus a mark, so stripping marks leaves it alone
        // and only its case changes.
        QTest::newRow("letter outside the table kept") << QString::fromUtf8("Ørsted") << QString::fromUtf8("ørsted");
        QTest::newRow("sharp s kept") << QString::fromUtf8("Straße") << QString::fromUtf8("straße");
        QTest::newRow("capital accents") << QString::fromUtf8("ÁÉÍÓÚ ÇÑÝ") << "aeiou cny";
        QTest::newRow("no-break space is a blank") << nbsp + "Ab" + nbsp + nbsp + "Cd" + nbsp << "ab cd";
        QTest::newRow("tabs and newlines collapse") << "a\t\n b" << "a b";
        QTest::newRow("plain ascii fast path") << "The MATRIX: Reloaded!" << "the matrix: reloaded!";
        QTest::newRow("double space leaves fast path") << "A  B" << "a b";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only blanks") << "   " << "";
        // Full Unicode lowercasing turns this letter into "i" plus a combining dot; the one-letter
        // result shows that no mark is left behind.
        QTest::newRow("dotted capital I") << QString(QChar(0x0130)) << "i";
        QTest::newRow("cyrillic kept") << QString::fromUtf8("Привет") << QString::fromUtf8("привет");
    }
    void fold() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldText(text), folded);
    }

    // A key is the folded title without source prefixes, bracket groups, version words and years,
    // and with punctuation read as blanks. In the first row "[PT]", "(1999)" and "4K" all go,
    // leaving "matrix".
    void key_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("prefix, year, quality") << "[PT] Matrix (1999) 4K" << "matrix";
        QTest::newRow("dash, version word, year") << "Matrix - Dublado 1999" << "matrix";
        // A year is dropped only when another word remains. Version words get no such exception:
        // "4K HDR" below ends as an empty key.
        QTest::newRow("single year word kept") << "1917" << "1917";
        // Folding keeps these letters but the key does not, so unrelated titles can share the
        // empty key.
        QTest::newRow("cyrillic only") << QString::fromUtf8("Матрица") << "";
        QTest::newRow("country prefix") << "BR: Show" << "show";
        QTest::newRow("lower-case prefix kept") << "br: Show" << "br show";
        QTest::newRow("bar prefix") << "4K | Dune Part Two" << "dune part two";
        QTest::newRow("bar prefix too long") << "ABCDEF | Dune" << "abcdef dune";
        // Twelve letters in the brackets still make a prefix; once it is gone, "BR:" stands at the
        // start and is removed too.
        QTest::newRow("bracket prefix up to 12") << "[ABCDEFGHIJKL] BR: Dune" << "dune";
        // With thirteen letters the group is still removed, but as an ordinary bracket group, so
        // "BR:" does not count as a leading prefix and "br" stays.
        QTest::newRow("bracket prefix too long") << "[ABCDEFGHIJKLM] BR: Dune" << "br dune";
        QTest::newRow("three prefixes once each") << "[PT] HD | BR: Dune" << "dune";
        QTest::newRow("accents and punctuation") << QString::fromUtf8("Ação: O Filme!") << "acao o filme";
        QTest::newRow("year out of range stays") << "Blade Runner 2049" << "blade runner 2049";
        QTest::newRow("only ignored words") << "4K HDR" << "";
        QTest::newRow("no-break space after prefix") << "[PT]" + nbsp + "Dune" << "dune";
        QTest::newRow("bracket groups anywhere") << "Dune [Part] (Two) Now" << "dune now";
    }
    void key() {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(titleKey(title), key);
    }

    // Titles in Latin-1 take a shorter road to their key than the others; a
    // character beyond it at the end (a blank to the key) sends the same title
    // down the general one. Both must agree for every Latin-1 character.
    void latin1KeysAgreeWithTheGeneralRoad() {
        const QString beyond = QStringLiteral(" ") + QChar(0x0101);
        // Each % is replaced by the character under test, which can change the structure around
        // it: with "1", "Filme %2011" becomes "Filme 12011", whose last word is no longer a year.
        // The fixed letters must stay within Latin-1, as "ção" does, or both titles would take the
        // general road.
        const QStringList shapes = {"%",          "Um%Dois 1999", "[%] Nome (2001)", "4K | %ção 2010",
                                    "BR: %a %",   "(%) Filme [%", "Filme %2011",     "%[PT] x%(y)",
                                    "HD%dub 1999", "%% 4k %1980"};
        for (int c = 1; c < 0x100; ++c) {
            for (const QString &shape : shapes) {
                QString title = shape;
                title.replace(u'%', QChar(c));
                QCOMPARE(titleKey(title), titleKey(title + beyond));
            }
        }
        // Agreement alone would also hold if both roads were wrong in the same way, so one result
        // is checked against a literal.
        QCOMPARE(titleKey(QString::fromUtf8("Órfã (1999) [4K]")), QStringLiteral("orfa"));
    }

    // Zero stands for no year. Later candidates win, and one out of range is passed over for an
    // earlier one: "(2050)" gives way to "(1999)".
    void year_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("year");
        QTest::newRow("last bracketed year") << "Film (1984) (2001)" << 2001;
        QTest::newRow("out of range skipped") << "Film (2050) (1999)" << 1999;
        QTest::newRow("trailing year word") << "Film 2010" << 2010;
        QTest::newRow("lone year word") << "2010" << 0;
        QTest::newRow("year before ignored word") << "Film 2010 FHD" << 2010;
        QTest::newRow("no year") << "Film" << 0;
        // QChar::isDigit accepts these Arabic-Indic digits, so a check built on it would fail this
        // row.
        QTest::newRow("non-ascii digits are not digits")
            << QString::fromUtf8("Film (١٩٩٩)") << 0;
    }
    void year() {
        QFETCH(QString, title);
        QFETCH(int, year);
        QCOMPARE(titleYear(title), year);
    }

    // The year is text, which keeps the zeros of "0042". Brackets take any four digits; after a
    // dash or bar the year must be in range, and the dash needs blanks around it. When nothing
    // splits, the head is the title unchanged and the year is empty.
    void split_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("year");
        QTest::newRow("any four digits in brackets") << "Film (0042)" << "Film" << "0042";
        QTest::newRow("en dash") << "Film " + enDash + " 2012" << "Film" << "2012";
        QTest::newRow("bar") << "Film | 1999  " << "Film" << "1999";
        // Differs from titleYear, which does accept a bare trailing year.
        QTest::newRow("plain trailing year") << "Film 2012" << "Film 2012" << "";
        QTest::newRow("dash needs blanks") << "Film -2012" << "Film -2012" << "";
        QTest::newRow("year past 2099") << "Film - 2112" << "Film - 2112" << "";
        QTest::newRow("bracketed year with blanks") << "Film   (1999)  " << "Film" << "1999";
        QTest::newRow("no-break blanks") << "Film" + nbsp + "-" + nbsp + "2001" << "Film" << "2001";
        QTest::newRow("line break in the head") << "Fi\nlm (1999)" << "Fi\nlm (1999)" << "";
        QTest::newRow("only the year") << "(1999)" << "" << "1999";
    }
    void split() {
        QFETCH(QString, title);
        QFETCH(QString, head);
        QFETCH(QString, year);
        const auto [h, y] = splitYear(title);
        QCOMPARE(h, head);
        QCOMPARE(y, year);
    }

    // Tags are stripped from the end inwards but listed in title order. A group counts only if all
    // its pieces are known, and something must always remain as the base.
    void tags_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("base");
        QTest::newRow("group and pair") << QString::fromUtf8("Matrix (1999) [4K] Dual Áudio")
                                        << QStringList{"4k", "dual"} << "Matrix (1999)";
        QTest::newRow("pieces in one group") << "Film (Dual Leg)" << QStringList{"dual", "leg"} << "Film";
        QTest::newRow("L in brackets") << "Film (L)" << QStringList{"leg"} << "Film";
        QTest::newRow("L outside brackets") << "Film L" << QStringList{} << "Film L";
        QTest::newRow("repeated tag once") << "Film [HD] [HD]" << QStringList{"hd"} << "Film";
        QTest::newRow("last word never a tag") << "4K" << QStringList{} << "4K";
        QTest::newRow("separator before a word") << "Movie - FHD" << QStringList{"fullhd"} << "Movie";
        QTest::newRow("two-word key") << "Movie Full HD" << QStringList{"fullhd"} << "Movie";
        QTest::newRow("title order") << "Movie [Leg] 4K" << QStringList{"leg", "4k"} << "Movie";
        QTest::newRow("unknown piece stops") << "Movie (Dual Xyz)" << QStringList{} << "Movie (Dual Xyz)";
        QTest::newRow("group is the whole title") << "(4K)" << QStringList{} << "(4K)";
        QTest::newRow("hdr10+") << "Movie HDR10+" << QStringList{"hdr"} << "Movie";
        QTest::newRow("extended version") << QString::fromUtf8("Filme Versão Estendida")
                                          << QStringList{"estendida"} << "Filme";
        QTest::newRow("words rejoined") << "Big  Fish   Dublado" << QStringList{"dub"} << "Big Fish";
        // "HD" is taken first, then the empty group ends the search and stays in the base.
        QTest::newRow("empty group stops") << "Film () HD" << QStringList{"hd"} << "Film ()";
        QTest::newRow("mismatched brackets") << "Film [3D)" << QStringList{"3d"} << "Film";
    }
    void tags() {
        QFETCH(QString, title);
        QFETCH(QStringList, tags);
        QFETCH(QString, base);
        const auto [t, b] = versionTags(title);
        QCOMPARE(t, tags);
        QCOMPARE(b, base);
    }

    void orderParse() {
        QCOMPARE(CatalogOrder::parse(u"alphabetical"), CatalogOrder::alphabetical);
        QCOMPARE(CatalogOrder::parse(u"oldest"), CatalogOrder::oldest);
        // Matching is case-sensitive, and unknown or empty text falls back to newest.
        QCOMPARE(CatalogOrder::parse(u"Alphabetical"), CatalogOrder::newest);
        QCOMPARE(CatalogOrder::parse(u""), CatalogOrder::newest);
        for (auto v : CatalogOrder::all) QCOMPARE(CatalogOrder::parse(CatalogOrder(v).name()), v);
        QCOMPARE(CatalogOrder(CatalogOrder::alphabetical).labelKey(), QStringLiteral("fl_sort_az"));
    }

    // Dates of zero or below count as undated and go last in both directions, in input order: ids
    // 2 and 5 end both lists although their dates are 0 and -1. Ids 1 and 4 share date 5 and also
    // keep their order.
    void orderByDate() {
        struct Item { int date; int id; };
        const std::vector<Item> items{{5, 1}, {0, 2}, {9, 3}, {5, 4}, {-1, 5}};
        auto ids = [](const std::vector<Item> &v) {
            QList<int> out;
            for (auto &i : v) out << i.id;
            return out;
        };
        auto date = [](const Item &i) { return i.date; };
        auto title = [](const Item &) { return QString(); };
        QCOMPARE(ids(orderCatalog(items, CatalogOrder::newest, date, title)), (QList<int>{3, 1, 4, 2, 5}));
        QCOMPARE(ids(orderCatalog(items, CatalogOrder::oldest, date, title)), (QList<int>{1, 4, 3, 2, 5}));
        QCOMPARE(ids(items), (QList<int>{1, 2, 3, 4, 5}));  // input untouched
    }

    // The constant date shows that only the title decides. Comparing raw characters would put
    // "Zulu" before "abc" and "Ébano" last.
    void orderAlphabetical() {
        const std::vector<QString> names{QString::fromUtf8("Ébano"), "abc", "Zulu", "ebano", "Abc"};
        const auto sorted = orderCatalog(names, CatalogOrder::alphabetical, [](const QString &) { return 0; },
                                         [](const QString &s) { return s; });
        // Folded keys "ebano", "abc", "zulu", "ebano", "abc": ties keep input order.
        QCOMPARE(QList<QString>(sorted.begin(), sorted.end()),
                 (QList<QString>{"abc", "Abc", QString::fromUtf8("Ébano"), "ebano", "Zulu"}));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTitles)
#include "test_titles.moc"
