/*
 * Tests the text lookup, its placeholders, and the map that hands the texts to the view. A key is
 * looked up for the current language and device kind, and a key found nowhere is returned as its
 * own text. Language and device kind are global state, so each test that sets them holds a guard
 * that puts them back. The JSON tables are also read directly, to catch a key that one language
 * lacks.
 */
#include "ui/kit/ui_strings.h"
#include "ui/kit/text_map.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <nlohmann/json.hpp>

namespace {
// Saves the language and device kind when built and restores them when destroyed. Being a
// destructor, it also runs when a failed QCOMPARE returns early from the test.
struct LangGuard {
    QString lang = Strings::lang();
    bool tv = Strings::isTv();
    ~LangGuard() {
        Strings::setLang(lang);
        Strings::setIsTv(tv);
    }
};
} // namespace

class TestUiText : public QObject {
    Q_OBJECT
private slots:
    void lookup_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("app name in English") << "en" << false << "app_name" << "Quno";
        QTest::newRow("unknown language shows Portuguese") << "es" << false << "exit" << "Sair";
        // The same key has two wordings: off a television the phone text replaces the main one, as
        // this row and the next show.
        QTest::newRow("phone wording off a television") << "pt" << false << "network_text"
                                                        << "O aparelho não conseguiu falar com o servidor.";
        QTest::newRow("television wording") << "pt" << true << "network_text"
                                            << "A TV não conseguiu falar com o servidor.";
        QTest::newRow("phone wording in English") << "en" << false << "network_step1"
                                                  << "Check your Wi-Fi or mobile data.";
        QTest::newRow("first table") << "en" << false << "kb_erase" << "Delete";
        QTest::newRow("first table pt") << "pt" << true << "fl_quno_profile_main" << "Principal";
        QTest::newRow("main table") << "en" << true << "stay" << "Stay here";
        QTest::newRow("unknown key is itself") << "en" << false << "back" << "back";
        QTest::newRow("unknown key, other language") << "es" << true << "no_such_key" << "no_such_key";
        // The weekday names are one comma-separated text starting on Sunday, so their order
        // matters.
        QTest::newRow("name list") << "en" << false << "weekday_short" << "Sun,Mon,Tue,Wed,Thu,Fri,Sat";
        QTest::newRow("written text") << "pt" << false << "home" << "Início";
    }
    void lookup() {
        QFETCH(QString, lang);
        QFETCH(bool, tv);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Must come before the setters, or it would save the values of this row instead of the
        // earlier ones.
        LangGuard guard;
        Strings::setLang(lang);
        Strings::setIsTv(tv);
        QCOMPARE(::tr(key), expected);
    }

    void placeholders_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Placeholders>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both filled") << "n_of_m" << Placeholders{{"n", 3}, {"m", 10}} << "3 de 10";
        // A placeholder with no entry stays visible, while the next row's null value counts as
        // given and becomes empty.
        QTest::newRow("second left as is") << "n_of_m" << Placeholders{{"n", 3}} << "3 de {m}";
        QTest::newRow("null is empty") << "results_for" << Placeholders{{"q", QVariant()}}
                                       << "Resultados para “”";
        // Entries are applied one after another to the whole text. Here n turns "{n} de {m}" into
        // "{m} de {m}", and m then fills both with 10.
        QTest::newRow("later entry fills an earlier value")
            << "n_of_m" << Placeholders{{"n", "{m}"}, {"m", 10}} << "10 de 10";
        // The same rule with m first: the text becomes "{n} de {n}", and n then fills both with 3.
        QTest::newRow("earlier entry does not see a later value")
            << "n_of_m" << Placeholders{{"m", "{n}"}, {"n", 3}} << "3 de 3";
        QTest::newRow("unknown name ignored") << "list_n" << Placeholders{{"x", 1}, {"n", 2}} << "Lista 2";
        QTest::newRow("text of a number") << "fl_upd_downloading" << Placeholders{{"p", 42}} << "Baixando… 42%";
        // The fallback text is filled too: the key is returned as itself, and then its {n} is
        // replaced.
        QTest::newRow("placeholder in a missing key") << "{n} things" << Placeholders{{"n", 2}} << "2 things";
    }
    void placeholders() {
        QFETCH(QString, key);
        QFETCH(Placeholders, args);
        QFETCH(QString, expected);
        LangGuard guard;
        Strings::setLang("pt");
        QCOMPARE(::tr(key, args), expected);
    }

    void panelHintNamesTheSite() {
        LangGuard guard;
        Strings::setLang("en");
        const QString hint = ::tr("panel_hint");
        QVERIFY(hint.startsWith("Reseller panel: https://"));
        // The call passes no arguments, so a brace left here would mean the lookup did not fill in
        // the site.
        QVERIFY(!hint.contains('{'));
    }

    // The data file itself: both languages hold the same keys in the same
    // order, no key is in both the first and the main table, the phone keys
    // exist in the main table, and no text is empty.
    void tablesAreWellFormed() {
        QFile f(":/quno/text_tables.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The ordered type keeps the keys as they stand in the file. The plain json type sorts
        // them, and the comparison of order below would then prove nothing.
        const auto root = nlohmann::ordered_json::parse(f.readAll().toStdString());
        auto keysOf = [](const nlohmann::ordered_json &t) {
            std::vector<std::string> keys;
            for (auto it = t.begin(); it != t.end(); ++it) keys.push_back(it.key());
            return keys;
        };
        for (const char *name : {"phone", "first", "main"}) {
            const auto &t = root.at(name);
            QCOMPARE(keysOf(t.at("pt")), keysOf(t.at("en")));
            for (const char *lang : {"pt", "en"})
                for (auto it = t.at(lang).begin(); it != t.at(lang).end(); ++it)
                    QVERIFY2(!it.value().get<std::string>().empty(), it.key().c_str());
        }
        // Exact sizes: adding or removing a key in either table means changing the number here as
        // well.
        QCOMPARE(root.at("first").at("pt").size(), size_t(204));
        QCOMPARE(root.at("main").at("pt").size(), size_t(260));
        // The two tables must not share a key, whereas each phone key needs a main text, since
        // that is the wording a television shows.
        for (const auto &k : keysOf(root.at("first").at("pt"))) QVERIFY(!root.at("main").at("pt").contains(k));
        for (const auto &k : keysOf(root.at("phone").at("pt"))) QVERIFY(root.at("main").at("pt").contains(k));
    }

    void languageChangeRewritesTheViewMap() {
        LangGuard guard;
        Strings::setLang("pt");
        Strings::setIsTv(true);
        TextMap &map = TextMap::instance();
        QCOMPARE(map.value("cancel").toString(), QString("Cancelar"));
        // Connected after the switch to Portuguese, so only the two calls below can count. The
        // second sets the language already in use and must emit nothing.
        QSignalSpy spy(&Strings::instance(), &Strings::langChanged);
        Strings::setLang("en");
        Strings::setLang("en");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(map.value("cancel").toString(), QString("Cancel"));
        // An undefined script value means no arguments, so the placeholders stay as they are.
        QCOMPARE(map.fill(map.value("n_of_m").toString(), QJSValue()), QString("{n} of {m}"));
    }
};

QTEST_GUILESS_MAIN(TestUiText)
#include "test_ui_text.moc"
