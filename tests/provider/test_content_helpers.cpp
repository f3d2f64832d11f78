/*
 * Checks small pure helpers that spot adult names and categories, write durations as text and find
 * a column again after a list has changed. The table-driven slots take their input and expected
 * results from the _data slot of the same name, which Qt Test runs first; the checks then run once
 * for each row. No state passes from one slot to another, so the order of the tests does not
 * matter.
 */
#include "provider/adult_filter.h"
#include "provider/content_text.h"

#include <QtTest>

class TestContentHelpers : public QObject {
    Q_OBJECT
private slots:
    void adult_data() {
        QTest::addColumn<QString>("name");
        // The stream order in a row follows the order of these columns. adultName marks what the
        // name test catches by itself, so a row may hold false here and still be expected to pass
        // isAdultName.
        QTest::addColumn<bool>("adultName");  // isAdultName, for categories
        QTest::addColumn<bool>("adultText");  // isAdultText, for item names
        QTest::newRow("adultos") << "Adultos" << true << true;
        QTest::newRow("xxx hot") << "XXX Hot" << true << true;
        QTest::newRow("adulterio: name only") << QString::fromUtf8("Adultério") << true << false;
        // The name test finds "xxx" anywhere, while the text test wants it at the start of a word,
        // so the same string gives two answers.
        QTest::newRow("inside a word: name only") << "Superxxxl" << true << false;
        QTest::newRow("18 plus") << "Sala 18+" << false << true;
        QTest::newRow("plus 18 with a space") << "+ 18 Canal" << false << true;
        // The "18+" pattern has no word start to respect: "2018+" contains it and matches. "180"
        // below has no plus sign and does not.
        QTest::newRow("18 plus inside digits") << "Canal 2018+" << false << true;
        QTest::newRow("180") << "Canal 180" << false << false;
        QTest::newRow("porn prefix word") << "Pornstars" << true << true;
        // The accented capital counts as a letter, so "xxx" is in mid-word here. A word test that
        // knew only ASCII letters would wrongly match.
        QTest::newRow("accented letter joins the word") << QString::fromUtf8("Éxxx") << true << false;
        QTest::newRow("erotica accented") << QString::fromUtf8("Filmes ERÓTICOS") << false << true;
        QTest::newRow("only fans spaced") << "Only Fans" << false << true;
        QTest::newRow("sexy hot") << "SexyHot" << false << true;
        QTest::newRow("after punctuation") << "Canal:Playboy" << false << true;
        // A digit right after the word makes it a different word, whereas the colon in the row
        // above separates words.
        QTest::newRow("digit joins the word") << "Playboy2" << false << false;
        QTest::newRow("hentai") << "hentai" << false << true;
        QTest::newRow("plain") << "Filmes de Ação" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void adult() {
        QFETCH(QString, name);
        QFETCH(bool, adultName);
        QFETCH(bool, adultText);
        QCOMPARE(isAdultText(name), adultText);
        // isAdultName must also accept whatever isAdultText accepts. "Sala 18+" has adultName
        // false and adultText true, so true is expected.
        QCOMPARE(isAdultName(name), adultName || adultText);
    }

    void adultCategory() {
        // The id "2" is there twice on purpose, with an adult name first and a plain one after it.
        const std::vector<Category> cats = {{"1", "Filmes"}, {"2", "Adultos"}, {"2", "Filmes"}};
        QVERIFY(isAdultCategory(cats, u"2"));  // the first with the id
        QVERIFY(!isAdultCategory(cats, u"1"));
        // An id that is not in the list counts as not adult.
        QVERIFY(!isAdultCategory(cats, u"9"));
    }

    void durations_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("measured");
        // Both texts have a floor of one minute, so zero, negative and very short times never show
        // as "0 min".
        QTest::newRow("under half a minute") << qint64(29999) << "1 min" << "1 min";
        QTest::newRow("zero and below") << qint64(-5000000) << "1 min" << "1 min";
        // 90000 ms is 1.5 minutes: the time left rounds to the nearest minute, giving 2, and the
        // measured time drops the fraction, giving 1.
        QTest::newRow("half rounds up") << qint64(90000) << "2 min" << "1 min";
        QTest::newRow("45 min") << qint64(45 * 60000) << "45 min" << "45 min";
        // 59.98 minutes round up to 60, which must then appear as "1h" and not as "60 min". Whole
        // hours leave out the minutes.
        QTest::newRow("59 min 59 s") << qint64(3599000) << "1h" << "59 min";
        QTest::newRow("one hour") << qint64(3600000) << "1h" << "1h";
        QTest::newRow("61 min") << qint64(61 * 60000) << "1h 01min" << "1h 01min";
        QTest::newRow("135 min") << qint64(135 * 60000) << "2h 15min" << "2h 15min";
        // Both functions cap the minutes: 17895697 * 60 + 4 = 1073741824. Without a cap the
        // largest input would give far more hours, or overflow a narrower integer.
        QTest::newRow("far too long") << std::numeric_limits<qint64>::max() << "17895697h 04min" << "17895697h 04min";
    }
    void durations() {
        QFETCH(qint64, ms);
        QFETCH(QString, left);
        QFETCH(QString, measured);
        QCOMPARE(formatLeft(ms), left);
        QCOMPARE(formatMeasured(ms), measured);
    }

    void columnAfterChange_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("column");
        QTest::newRow("empty new list") << QStringList{"a"} << QStringList{} << 0 << 0;
        // Index 1 was "b" in the old list and "b" is at 2 in the new one, so the column follows
        // the item and not the position.
        QTest::newRow("item moved") << QStringList{"a", "b", "c"} << QStringList{"c", "x", "b"} << 1 << 2;
        QTest::newRow("first occurrence") << QStringList{"a", "b"} << QStringList{"b", "b"} << 1 << 0;
        QTest::newRow("item gone, index kept") << QStringList{"a", "b", "c"} << QStringList{"x", "y", "z"} << 1 << 1;
        // "c" is gone and index 2 does not exist in a list of one, so the kept index is clamped to
        // the last entry, 0.
        QTest::newRow("past the end") << QStringList{"a", "b", "c"} << QStringList{"x"} << 2 << 0;
        // Index 7 names no item in the old list, so there is nothing to look for and it is only
        // clamped to the new list's last index, 2.
        QTest::newRow("index outside the old list") << QStringList{"a"} << QStringList{"x", "y", "z"} << 7 << 2;
        QTest::newRow("negative") << QStringList{"a"} << QStringList{"x", "y"} << -3 << 0;
    }
    void columnAfterChange() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, index);
        QFETCH(int, column);
        // The leading :: is needed: inside the class the plain name means this test slot, not the
        // function under test.
        QCOMPARE(::columnAfterChange(before, after, index), column);
    }
};

QTEST_GUILESS_MAIN(TestContentHelpers)
#include "test_content_helpers.moc"
