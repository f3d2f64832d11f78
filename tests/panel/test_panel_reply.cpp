/*
 * Feeds small JSON texts to the readers of panel replies and checks the values they produce, with
 * no network and no clock. The readers are forgiving: a value of the wrong type becomes a default,
 * and a bad row is left out while its neighbours stay. The choice of a playlist, the message texts
 * and the error keys are then asked of the parsed objects. Several checks rest on limits and
 * fallbacks, so the literals hold rows that must be dropped next to rows that must survive.
 */
#include "panel/panel_reply.h"
#include "panel/panel_settings.h"

#include <QtTest>

using nlohmann::ordered_json;

namespace {
// parse throws on malformed text, so a slip in a literal stops the test instead of passing as a
// reply full of defaults.
ordered_json J(const char *text) { return ordered_json::parse(text); }
}

class TestPanelReply : public QObject {
    Q_OBJECT
private slots:
    // The value is pasted into the JSON as it stands, so 1 is a number and "1" in quotes a text.
    // Both count as true, but the text "true" does not.
    void hasOwnPlaylist_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("own");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("text 1") << "\"1\"" << true;
        QTest::newRow("text true") << "\"true\"" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("null") << "null" << false;
    }
    void hasOwnPlaylist() {
        QFETCH(QString, value);
        QFETCH(bool, own);
        // The byte array behind constData lives until the end of the full expression, long enough
        // for J to read it. Keeping the pointer in a variable of its own would leave it dangling.
        const ordered_json data = J(("{\"has_own_playlist\":" + value + "}").toUtf8().constData());
        QCOMPARE(PanelData::fromJson(data).hasOwnPlaylist, own);
    }

    void listsAndFields() {
        // Of the five entries three survive: the one with a blank address and the one that is no
        // object are dropped. The id 7 becomes text, and addresses and names lose their outer
        // blanks.
        const PanelData d = PanelData::fromJson(J(R"({ "device_key": 12345, "has_own_playlist": true, "urls": [ {"id": 7, "url": "  http:\/\/a.tv/get.php?username=u&password=p  ", "playlist_name": " Main "}, {"id": "x", "url": "   "}, "junk", {"url": "http:\/\/b.tv", "playlist_name": null, "name": "Second"}, {"url": "http:\/\/c.tv", "playlist_name": 5, "name": "ignored"} ], "activation_url": "  ", "login_source": "partner", "partner_name": "  Acme ", "quality_tags": "FHD,HD", "demo_url": 4})"));
        QCOMPARE(d.deviceKey, QStringLiteral("12345"));
        QCOMPARE(d.lists.size(), 3);
        QCOMPARE(d.lists[0], (PanelList{"7", "http://a.tv/get.php?username=u&password=p", "Main"}));
        // A null playlist_name falls back to "name", and a missing id becomes an empty text.
        QCOMPARE(d.lists[1], (PanelList{"", "http://b.tv", "Second"}));
        // Here playlist_name is the number 5. It is not turned into text, yet it still keeps
        // "name" from being used, so the list ends up without a name.
        QCOMPARE(d.lists[2].name, QString());
        // A blank address counts as none, and the panel's own web site takes its place.
        QCOMPARE(d.activationUrl, panelWebSite());
        QCOMPARE(d.loginSource, LoginSource::Partner);
        QCOMPARE(d.partnerName, QStringLiteral("Acme"));
        QVERIFY(d.qualityTags.contains("FHD"));
        QCOMPARE(d.demoUrl, QString());  // own lists: no demo from them
        // The cleaned values are written, and the title goes under "name" rather than
        // "playlist_name".
        QCOMPARE(d.lists[0].toJson(), J(R"({"id":"7","url":"http:\/\/a.tv/get.php?username=u&password=p","name":"Main"})"));

        // The partner's name is kept only for a partner login. With the source "demo" the same
        // member is ignored.
        const PanelData mac = PanelData::fromJson(J(R"({"login_source": "demo", "partner_name": "Acme"})"));
        QCOMPARE(mac.loginSource, LoginSource::Demo);
        QCOMPARE(mac.partnerName, QString());
        QVERIFY(mac.lists.isEmpty());
        // Not an object at all: every default.
        const PanelData none = PanelData::fromJson(J("[1]"));
        QCOMPARE(none.loginSource, LoginSource::Mac);
        QCOMPARE(none.loginOptions, LoginOptions());
    }

    void demoReplyAndDecision() {
        const PanelData demo =
            PanelData::fromJson(J(R"({"has_own_playlist": false, "urls": [{"id": "d", "url": "http:\/\/demo.tv"}]})"));
        // Without an own playlist the address in "urls" is taken as the demo. The decision stays
        // pending and offers no list, even though the id asked for is the one in the reply.
        QCOMPARE(demo.demoUrl, QStringLiteral("http://demo.tv"));
        QCOMPARE(demo.decide("d").outcome, PanelOutcome::Pending);
        QVERIFY(!demo.decide("d").list);

        // The reply claims an own playlist but brings none, which is an outcome apart from
        // pending.
        QCOMPARE(PanelData::fromJson(J(R"({"has_own_playlist": 1})")).decide("").outcome, PanelOutcome::NoList);

        // The %1 leaves room for further members before the closing brace, so the same two lists
        // can be read with and without a login source.
        const char *two = R"({"has_own_playlist": true, "urls": [{"id": "a", "url": "http:\/\/a"}, {"id": "b", "url": "http:\/\/b"}]%1})";
        const PanelData mac = PanelData::fromJson(J(QString(two).arg("").toUtf8().constData()));
        QCOMPARE(mac.decide("b").list->id, QStringLiteral("b"));
        // An id that is not in the reply, like an empty one, falls back to the first list instead
        // of failing.
        QCOMPARE(mac.decide("zz").list->id, QStringLiteral("a"));
        QCOMPARE(mac.decide("").list->id, QStringLiteral("a"));
        QCOMPARE(mac.decide("b").outcome, PanelOutcome::Approved);
        const PanelData partner =
            PanelData::fromJson(J(QString(two).arg(R"(, "login_source": "partner")").toUtf8().constData()));
        // For a partner login the wanted id does not count: asking for b gives a, where the reply
        // without a login source gave b.
        QCOMPARE(partner.decide("b").list->id, QStringLiteral("a"));
    }

    // Only a real true switches an option on. When none is on, mac is, so there is always one way
    // to log in. With partner alone set to true, mac stays off unless the reply names it as well.
    void loginOptions_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("partner only") << R"({"partner": true})" << "LoginOptions(mac: false, partner: true, demo: false)";
        QTest::newRow("partner off") << R"({"partner": false})" << "LoginOptions(mac: true, partner: false, demo: false)";
        QTest::newRow("all") << R"({"partner": true, "mac": true, "demo": true})"
                             << "LoginOptions(mac: true, partner: true, demo: true)";
        QTest::newRow("text true is not true") << R"({"partner": "true", "demo": 1})"
                                               << "LoginOptions(mac: true, partner: false, demo: false)";
        // With no options at all the demo is offered too, unlike an object that merely leaves
        // "demo" out.
        QTest::newRow("missing") << "null" << "LoginOptions(mac: true, partner: false, demo: true)";
    }
    void loginOptions() {
        QFETCH(QString, value);
        QFETCH(QString, text);
        const ordered_json data = J(("{\"login_options\":" + value + "}").toUtf8().constData());
        QCOMPARE(PanelData::fromJson(data).loginOptions.toString(), text);
    }

    void messages() {
        // Six rows give three messages. The first has an empty id and "2" has neither title nor
        // body, so both are dropped; "1", "3" and "4" fill the three places, and "5" comes too
        // late. Dropped rows use up no place.
        const PanelData d = PanelData::fromJson(J(R"({"messages": [ {"id": "", "title": "no id"}, {"id": 1, "title": "One", "level": "warning", "frequency": "once", "until": "2026-02-01T10:00:00Z"}, {"id": "2"}, {"id": "3", "body": "B", "title_en": "Three", "until": "soon"}, {"id": "4", "title": "Four"}, {"id": "5", "title": "Five"}]})"));
        QCOMPARE(d.messages.size(), 3);
        QCOMPARE(d.messages[0].id, QStringLiteral("1"));
        QVERIFY(d.messages[0].warning && d.messages[0].once);
        QCOMPARE(*d.messages[0].until, QDateTime(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(d.messages[1].id, QStringLiteral("3"));
        // An end that cannot be read leaves the message without an end; it does not remove the
        // message.
        QVERIFY(!d.messages[1].until);
        QVERIFY(!d.messages[1].warning);
        QCOMPARE(d.messages[1].titleFor("en"), QStringLiteral("Three"));
        // The row has no main title, only an English one, and that is not lent to other languages.
        QCOMPARE(d.messages[1].titleFor("pt"), QString());
        QCOMPARE(d.messages[1].bodyFor("en"), QStringLiteral("B"));  // no English body: the main one
        QCOMPARE(d.messages[2].id, QStringLiteral("4"));
    }

    // "until" in any form the guide's times take; what none of them reads is no end.
    void messageUntil_data() {
        QTest::addColumn<QString>("until");
        QTest::addColumn<QDateTime>("end");
        const QDateTime utc(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC);
        QTest::newRow("extended") << "2026-02-01T10:00:00Z" << utc;
        QTest::newRow("basic") << "20260201T100000Z" << utc;
        // 12:00 at an offset of +02:00 is 10:00 UTC, so this row and the basic form below must
        // give the same instant as the first.
        QTest::newRow("blank before the offset") << "2026-02-01 12:00:00 +02:00" << utc;
        QTest::newRow("basic offset") << "20260201T1200+0200" << utc;
        QTest::newRow("fraction") << "2026-02-01T10:00:00.000Z" << utc;
        // Without an offset the time is local to the machine, so the expected value is built as
        // local time too and the row holds in any time zone.
        QTest::newRow("local") << "2026-02-01 10:00" << QDateTime(QDate(2026, 2, 1), QTime(10, 0));
        QTest::newRow("a word") << "soon" << QDateTime();
    }
    void messageUntil() {
        QFETCH(QString, until);
        QFETCH(QDateTime, end);
        ordered_json row = {{"id", "1"}, {"title", "T"}, {"until", until.toStdString()}};
        const auto m = PanelMessage::fromJson(row);
        QVERIFY(m);
        QCOMPARE(m->until.has_value(), end.isValid());
        // QDateTime compares instants, so it does not matter whether the parsed value is kept in
        // UTC or with its offset.
        if (end.isValid()) QCOMPARE(*m->until, end);
    }

    void messageBody_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QString twelve;
        for (int i = 1; i <= 12; ++i) twelve += QString::number(i) + (i < 12 ? "\n" : "");
        // At most ten lines are kept. The input has no line break after the twelfth, so it is
        // exactly twelve lines long.
        QTest::newRow("twelve lines") << twelve << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
        // CR LF and a lone CR both become one line break, and a run of empty lines shrinks to a
        // single one: the four between a and b leave one.
        QTest::newRow("CR LF and empty lines") << "a\r\n\r\n\r\n\r\n\r\nb\rc" << "a\n\nb\nc";
        QTest::newRow("long") << QString(450, 'x') << QString(400, 'x');
    }
    void messageBody() {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        // The title of 70 characters goes along in every row to show its own limit of 60, apart
        // from the 400 for the body.
        ordered_json item = {{"id", "m"}, {"body", body.toStdString()}, {"title", std::string(70, 't')}};
        const auto m = PanelMessage::fromJson(item);
        QVERIFY(m);
        QCOMPARE(m->body, expected);
        QCOMPARE(m->title.size(), 60);
    }

    void homeLive() {
        // Covers the cleaning of names in order: blanks inside shrink to one, a repeat that
        // differs only in case is dropped and the first spelling stays, null and blank entries are
        // skipped, a number becomes text, and 70 characters are cut to 60.
        ordered_json names = ordered_json::array();
        names.push_back("  BR   Sol  ");
        names.push_back("BR SOL");
        names.push_back(nullptr);
        names.push_back(42);
        names.push_back("   ");
        names.push_back(std::string(70, 'a'));
        for (int i = 0; i < 40; ++i) names.push_back("c" + std::to_string(i));
        const QStringList got = PanelData::fromJson(ordered_json{{"home_live_channels", names}}).homeLiveChannels;
        // Three names survive from the first six entries, so c0 to c26 fill the other 27 of the 30
        // places and the rest is cut off.
        QCOMPARE(got.size(), 30);
        QCOMPARE(got[0], QStringLiteral("BR Sol"));
        QCOMPARE(got[1], QStringLiteral("42"));
        QCOMPARE(got[2], QString(60, 'a'));
        QCOMPARE(got[3], QStringLiteral("c0"));
        // A text with commas is not split; only an array counts.
        QVERIFY(PanelData::fromJson(J(R"({"home_live_channels": "a,b"})")).homeLiveChannels.isEmpty());
    }

    void errorCodes() {
        QCOMPARE(PanelData::errorCode(J(R"({"status":"error","code":"line_expired"})")), std::optional<QString>("line_expired"));
        // An error whose code is empty or no text is still an error and reads as "generic".
        // Without the status "error" there is no code at all, whatever the "code" member says.
        QCOMPARE(PanelData::errorCode(J(R"({"status":"error","code":""})")), std::optional<QString>("generic"));
        QCOMPARE(PanelData::errorCode(J(R"({"status":"error","code":5})")), std::optional<QString>("generic"));
        QCOMPARE(PanelData::errorCode(J(R"({"status":"success","code":"x"})")), std::optional<QString>());
        QCOMPARE(PanelData::errorCode(J("[]")), std::optional<QString>());
        QCOMPARE(PanelData::removeErrKey("invalid_device_key"), QStringLiteral("remove_err_device"));
        QCOMPARE(PanelData::removeErrKey("too_many_attempts"), QStringLiteral("remove_err_many"));
        // This key has a prefix that the other remove keys lack, so the keys cannot be made by
        // joining a stem and the code. Unknown codes end in a general key, here and for the login.
        QCOMPARE(PanelData::removeErrKey("partner_list"), QStringLiteral("fl_remove_err_partner"));
        QCOMPARE(PanelData::removeErrKey("x"), QStringLiteral("remove_err"));
        QCOMPARE(PanelData::loginErrKey("login_disabled"), QStringLiteral("login_err_login_disabled"));
        QCOMPARE(PanelData::loginErrKey("partner_unreachable"), QStringLiteral("login_err_partner_unreachable"));
        QCOMPARE(PanelData::loginErrKey("nope"), QStringLiteral("login_err_generic"));
    }

    void featured() {
        // Ids may be numbers or digits in a text, and the year likewise. Id 0, a blank title, "x1"
        // and the fraction 13.5 each drop their row, which leaves two films. A "series" that is no
        // list reads as empty.
        const TmdbFeatured f = TmdbFeatured::fromJson(J(R"({ "movies": [ {"id": 10, "title": " Heat ", "original_title": " Heat ", "year": "1995"}, {"id": "11", "title": "Ran", "year": 1985}, {"id": 0, "title": "zero"}, {"id": 12, "title": "  "}, {"id": "x1", "title": "bad id"}, {"id": 13.5, "title": "fraction"} ], "series": "not a list"})"));
        QCOMPARE(f.movies.size(), 2);
        QCOMPARE(f.movies[0], (TmdbPick{10, "Heat", "Heat", 1995}));
        QCOMPARE(f.movies[1], (TmdbPick{11, "Ran", "", 1985}));
        QVERIFY(f.series.isEmpty());
        QVERIFY(!f.isEmpty());
        QCOMPARE(TmdbFeatured::fromJson(f.toJson()).movies, f.movies);
        // The written form is normalised: the text id "11" and the year "1995" come out as
        // numbers, and a missing original title as an empty text.
        QCOMPARE(f.toJson().dump(), std::string(R"({"movies":[{"id":10,"title":"Heat","original_title":"Heat","year":1995},)"
                                                R"({"id":11,"title":"Ran","original_title":"","year":1985}],"series":[]})"));
        QVERIFY(TmdbFeatured::fromJson(J("null")).isEmpty());
    }

    void responseData() {
        PanelResponse r;
        // A response that was never filled has no data, and data that is not an object counts as
        // none, so callers need only one check.
        QVERIFY(!r.data());
        r.body = J(R"({"data": [1]})");
        QVERIFY(!r.data());
        r.body = J(R"({"data": {"a": 1}})");
        QCOMPARE(*r.data(), J(R"({"a": 1})"));
    }
};

QTEST_GUILESS_MAIN(TestPanelReply)
#include "test_panel_reply.moc"
