/*
 * Checks how a rating string and a version tag become the text shown in English and in Portuguese.
 * Each row calls the same function once per language, switching the shared setting with
 * Strings::setLang in between, so the text must follow the language at the time of the call. Input
 * that is no usable rating gives an empty text, while an unknown tag gives its string key.
 */
#include "ui/kit/content_labels.h"
#include "ui/kit/ui_strings.h"

#include <QtTest>

class TestUiContentLabels : public QObject {
    Q_OBJECT
private slots:
    // Runs after each data row, also when a failed compare has left the test early with English
    // still set.
    void cleanup() { Strings::setLang("pt"); }

    void rating_data() {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("pt");
        QTest::newRow("rounded") << "7.26" << "7.3" << "7,3";
        QTest::newRow("whole") << " 8 " << "8.0" << "8,0";
        // The test for zero looks at the value before rounding: 0.04 is above zero and shows as
        // 0.0, while a plain "0" shows nothing.
        QTest::newRow("small") << "0.04" << "0.0" << "0,0";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("text") << "abc" << "" << "";
        QTest::newRow("zero") << "0" << "" << "";
        QTest::newRow("negative") << "-1" << "" << "";
        QTest::newRow("decimal comma is no number") << "7,5" << "" << "";
        // Qt's own number parsing accepts "inf", so a successful parse alone does not make a
        // rating.
        QTest::newRow("not finite") << "inf" << "" << "";
    }
    void rating() {
        QFETCH(QString, rating);
        QFETCH(QString, en);
        QFETCH(QString, pt);
        Strings::setLang("en");
        QCOMPARE(ratingText(rating), en);
        Strings::setLang("pt");
        QCOMPARE(ratingText(rating), pt);
    }

    void versionLabels_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("pt");
        QTest::newRow("4k") << "4k" << "4K" << "4K";
        QTest::newRow("fullhd") << "fullhd" << "Full HD" << "Full HD";
        QTest::newRow("atmos") << "atmos" << "Atmos" << "Atmos";
        QTest::newRow("leg from the tables") << "leg" << "Subtitled" << "Legendado";
        // Case matters: "4K" does not match "4k" and falls through to the key, "fl_ver_" plus the
        // tag as given.
        QTest::newRow("compared exactly") << "4K" << "fl_ver_4K" << "fl_ver_4K";
        QTest::newRow("no text: the key") << "xyz" << "fl_ver_xyz" << "fl_ver_xyz";
    }
    void versionLabels() {
        QFETCH(QString, tag);
        QFETCH(QString, en);
        QFETCH(QString, pt);
        Strings::setLang("en");
        QCOMPARE(versionLabel(tag), en);
        Strings::setLang("pt");
        QCOMPARE(versionLabel(tag), pt);
    }
};

QTEST_GUILESS_MAIN(TestUiContentLabels)
#include "test_ui_content_labels.moc"
