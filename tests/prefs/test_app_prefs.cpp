// AppPrefs settings: the key table's forms and defaults, the install
// resolution, key scoping and the readers' leniency toward stored content.

#include "prefs_fixture.h"
#include "prefs/pref_json.h"
#include "support/sync_wait.h"

#include <QtTest>

// Runs the settings against a real store in a temporary folder, mostly by crossing two routes: a
// value set through AppPrefs is checked as raw text under its key, and raw text put under a key is
// read back through AppPrefs. Reopening the fixture closes the store and opens it again, which
// shows what survives a restart. The fixture carries the list key over, since the scoped records
// could not be found again without it. Setters return tasks and have to be waited for before their
// result is checked.
class TestAppPrefs : public QObject {
    Q_OBJECT
private slots:
    // Freshness is decided when the store opens and is kept in two markers. A new store gets
    // fresh_install and stays fresh over restarts, until confirmSession swaps that marker for
    // session_ok.
    void installResolution() {
        PrefsFixture f;
        QVERIFY(f->freshInstall());
        QCOMPARE(f.raw("fresh_install"), QStringLiteral("1"));
        QVERIFY(f.reopen().freshInstall());  // still fresh until the session confirms
        syncWait(f->confirmSession());
        QVERIFY(!f->freshInstall());
        QCOMPARE(f.raw("session_ok"), QStringLiteral("1"));
        QVERIFY(!f.store().contains("fresh_install"));
        QVERIFY(!f.reopen().freshInstall());

        // An installation older than both markers.
        PrefsFixture old;
        // The fixture has already marked this store as fresh. Erasing the marker and leaving an
        // ordinary setting behind imitates a store with data but no marker, which the next open
        // must take for an established installation and mark with session_ok.
        QVERIFY(old.store().erase("fresh_install"));
        QVERIFY(old.store().put("lang", QStringLiteral("en")));
        QVERIFY(!old.reopen().freshInstall());
        QCOMPARE(old.raw("session_ok"), QStringLiteral("1"));
        QVERIFY(!old.store().contains("fresh_install"));
    }

    void language_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent: device") << std::optional<QString>() << "en";
        QTest::newRow("en") << std::optional<QString>("en") << "en";
        QTest::newRow("pt") << std::optional<QString>("pt") << "pt";
        // Codes are matched exactly, so PT is as unknown as fr and the device language answers
        // instead.
        QTest::newRow("other case: device") << std::optional<QString>("PT") << "en";
        QTest::newRow("other code: device") << std::optional<QString>("fr") << "en";
    }
    void language() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, expected);
        PrefsFixture f;
        // The device language is fixed to en, so the result does not depend on the machine running
        // the test.
        f->setDeviceLang([] { return QStringLiteral("en"); });
        if (stored) f.putRaw("lang", *stored);
        QCOMPARE(f->lang(), expected);
    }

    void setLangStoresEnOrPt_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("en") << "en" << "en";
        QTest::newRow("pt") << "pt" << "pt";
        // Writing has a different fallback from reading: whatever is not exactly en is stored as
        // pt, without asking for the device language.
        QTest::newRow("EN") << "EN" << "pt";
        QTest::newRow("fr") << "fr" << "pt";
        QTest::newRow("empty") << "" << "pt";
    }
    void setLangStoresEnOrPt() {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        PrefsFixture f;
        syncWait(f->setLang(given));
        QCOMPARE(f.raw("lang"), stored);
    }

    void enumerationsByName() {
        PrefsFixture f;
        QCOMPARE(f->videoMode(), VideoMode::Auto);
        // Stored names are matched with their case. Compat is not compat, so the reader falls back
        // to the default as if the key were absent.
        f.putRaw("video_decoder", "Compat");
        QCOMPARE(f->videoMode(), VideoMode::Auto);
        syncWait(f->setVideoMode(VideoMode::Compat));
        QCOMPARE(f.raw("video_decoder"), QStringLiteral("compat"));
        QCOMPARE(f.reopen().videoMode(), VideoMode::Compat);

        QCOMPARE(f->videoFit(), VideoFit::Original);
        f.putRaw("video_fit", "Zoom");
        QCOMPARE(f->videoFit(), VideoFit::Original);
        syncWait(f->setVideoFit(VideoFit::Stretch));
        QCOMPARE(f.raw("video_fit"), QStringLiteral("stretch"));
        QCOMPARE(f->videoFit(), VideoFit::Stretch);

        QCOMPARE(f->streamFormat(), StreamFormat::Auto);
        syncWait(f->setStreamFormat(StreamFormat::Ts));
        QCOMPARE(f.raw("stream_format"), QStringLiteral("ts"));
        QCOMPARE(f->streamFormat(), StreamFormat::Ts);

        QCOMPARE(f->catalogOrder("movie"), CatalogOrder(CatalogOrder::newest));
        f.putRaw("catalog_order_movie", "Alphabetical");
        QCOMPARE(f->catalogOrder("movie"), CatalogOrder(CatalogOrder::newest));
        // The order is kept per section, under the section's own key. Setting it for series must
        // leave movie at its default, even with the unrecognised text still stored there.
        syncWait(f->setCatalogOrder("series", CatalogOrder::alphabetical));
        QCOMPARE(f.raw("catalog_order_series"), QStringLiteral("alphabetical"));
        QCOMPARE(f->catalogOrder("series"), CatalogOrder(CatalogOrder::alphabetical));
        QCOMPARE(f->catalogOrder("movie"), CatalogOrder(CatalogOrder::newest));

        QVERIFY(f->grouping());
        syncWait(f->setGrouping(false));
        QVERIFY(!f.reopen().grouping());
        // The text false is not a stored boolean, so the default of true wins. Reading it as a
        // boolean would turn grouping off here.
        f.putRaw("live_grouping", "false");  // a text where a boolean belongs
        QVERIFY(f->grouping());
    }

    // A stored record nested far deeper than any we write reads as absent
    // (and as no crash), whatever shape was expected of it.
    void deeplyNestedRecordsReadAsAbsent() {
        PrefsFixture fx;
        // The list key has to match the suffix of the scoped keys written below. Otherwise the
        // history and episode marks would read as empty just because they were looked up
        // elsewhere, and the test would prove nothing.
        fx->setListKey(QStringLiteral("0123456789abcdef"));
        const QString deepList = QString("[").repeated(100000) + QString("]").repeated(100000);
        const QString deepObject = QString("{\"a\":").repeated(100000) + "1" + QString("}").repeated(100000);
        for (const QString &text : {deepList, deepObject}) {
            for (const char *key : {"quality_tags", "quality_choices", "profiles", "home_featured", "msg_seen"})
                fx.putRaw(key, text);
            fx.putRaw(QStringLiteral("watch_history@0123456789abcdef"), text);
            fx.putRaw(QStringLiteral("episode_marks@0123456789abcdef"), text);
            QVERIFY(fx->qualityTags().isEmpty());
            QVERIFY(fx->qualityChoices().isEmpty());
            // The list of profiles is never empty: one remains even when the record cannot be
            // read.
            QCOMPARE(fx->profiles().size(), 1);
            QVERIFY(!fx->homeFeatured());
            QVERIFY(fx->msgSeen().isEmpty());
            QVERIFY(fx->history().isEmpty());
            QVERIFY(!fx->episodeMark(QStringLiteral("s"), QStringLiteral("e")));
            QVERIFY(!PrefJson::parse(text));
        }
        // Moderate nesting must still parse, so the depth limit lies somewhere from 40 levels up
        // to below 100000.
        QVERIFY(PrefJson::parse(QString("[").repeated(40) + QString("]").repeated(40)));
    }

    // The default applies only while the key is absent. An empty text is a value of its own and is
    // stored, unlike the keys in the next test, where empty means remove. The PIN is text, so
    // leading zeros survive a reopen.
    void parentalPin() {
        PrefsFixture f;
        QCOMPARE(f->parentalPin(), QStringLiteral("5831"));
        syncWait(f->setParentalPin(QString()));
        QCOMPARE(f->parentalPin(), QString());  // a stored empty text stays empty
        QVERIFY(f.store().contains("parental_pin"));
        syncWait(f->setParentalPin("0042"));
        QCOMPARE(f.reopen().parentalPin(), QStringLiteral("0042"));
    }

    void emptyTextRemovesTheseKeys_data() {
        QTest::addColumn<QString>("key");
        for (const char *k : {"device_key", "playlist_id", "login_mode", "demo_url", "update_snoozed_version",
                              "brand_code", "brand_json", "brand_sig", "app_log_queue"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    void emptyTextRemovesTheseKeys() {
        QFETCH(QString, key);
        PrefsFixture f;
        // A plain function that hands back the setter's own task, not a coroutine, so the text
        // passed in needs to live only as long as the full expression that waits for the task. The
        // app log queue is the case left over at the end.
        auto set = [&](const QString &v) -> QCoro::Task<> {
            if (key == "device_key") return f->setDeviceKey(v);
            if (key == "playlist_id") return f->setPlaylistId(v);
            if (key == "login_mode") return f->setLoginMode(v);
            if (key == "demo_url") return f->setDemoUrl(v);
            if (key == "update_snoozed_version") return f->setUpdateSnooze(v, QDateTime::fromMSecsSinceEpoch(5));
            // The other two brand parts stay filled, so the row shows that an empty part removes
            // its own key without the whole brand being cleared.
            if (key == "brand_code") return f->setBrand(v, "j", "s");
            if (key == "brand_json") return f->setBrand("c", v, "s");
            if (key == "brand_sig") return f->setBrand("c", "j", v);
            return f->setAppLogQueue(v);
        };
        // A value is stored first, so the later absence comes from a removal and not from a key
        // that was never there.
        syncWait(set("x"));
        QCOMPARE(f.raw(key), QStringLiteral("x"));
        syncWait(set(QString()));
        QVERIFY(!f.store().contains(key));
    }

    void brandAndPanelKeys() {
        PrefsFixture f;
        // The object has b before a on purpose: the text must come back exactly as given, which
        // parsing and writing it again with sorted keys would break.
        syncWait(f->setBrand("acme", "{\"b\":1,\"a\":2}", "sig"));
        syncWait(f->setDeviceKey("dk"));
        syncWait(f->setLoginMode("partner"));
        auto &p = f.reopen();
        QCOMPARE(p.brandCode(), QStringLiteral("acme"));
        QCOMPARE(p.brandJson(), QStringLiteral("{\"b\":1,\"a\":2}"));
        QCOMPARE(p.brandSig(), QStringLiteral("sig"));
        QCOMPARE(p.deviceKey(), QStringLiteral("dk"));
        QCOMPARE(p.loginMode(), QStringLiteral("partner"));
        syncWait(p.setBrand({}, {}, {}));
        QVERIFY(!f.store().contains("brand_code") && !f.store().contains("brand_json") &&
                !f.store().contains("brand_sig"));
    }

    void listsReadLeniently_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("texts") << R"(["HD","FHD"])" << QStringList{"HD", "FHD"};
        // Elements that are not texts are converted and not skipped, and null becomes an empty
        // text, so six elements in give six out and positions are kept. Only content that is not a
        // JSON array gives an empty list.
        QTest::newRow("mixed elements") << R"([1,"a",true,null,2.5,-3])"
                                        << QStringList{"1", "a", "true", "", "2.5", "-3"};
        QTest::newRow("object") << R"({"a":"b"})" << QStringList{};
        QTest::newRow("not json") << "[\"a\"," << QStringList{};
        QTest::newRow("bare text") << "HD" << QStringList{};
        QTest::newRow("empty text") << "" << QStringList{};
    }
    void listsReadLeniently() {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        PrefsFixture f;
        f.putRaw("quality_tags", stored);
        f.putRaw("home_live_channels", stored);
        f.putRaw("msg_seen", stored);
        QCOMPARE(f->qualityTags(), expected);
        QCOMPARE(f->homeLiveChannels(), expected);
        QCOMPARE(f->msgSeen(), expected);
    }

    void emptyListsRemoveTheirKey() {
        PrefsFixture f;
        f->setListKey("0123456789abcdef");
        syncWait(f->setQualityTags({"HD"}));
        syncWait(f->setHomeLiveChannels({"Globo"}));
        // Hidden categories are kept per list, so their key carries the list key, while the
        // quality tags and home channels are stored under bare keys. The order given is kept: 12
        // stays before 7.
        syncWait(f->setHiddenCategories("live", {"12", "7"}));
        QCOMPARE(f.raw("quality_tags"), QStringLiteral(R"(["HD"])"));
        QCOMPARE(f.raw("hidden_live@0123456789abcdef"), QStringLiteral(R"(["12","7"])"));
        QCOMPARE(f->hiddenCategories("live"), (QStringList{"12", "7"}));
        syncWait(f->setQualityTags({}));
        syncWait(f->setHomeLiveChannels({}));
        syncWait(f->setHiddenCategories("live", {}));
        QVERIFY(!f.store().contains("quality_tags"));
        QVERIFY(!f.store().contains("home_live_channels"));
        QVERIFY(!f.store().contains("hidden_live@0123456789abcdef"));
    }

    // Scoped keys have the form name@list, with ~profile added for a profile other than main. Here
    // 9 goes to the main profile and 3 to the added one, under the same list. Changing the list or
    // the profile changes only which key is read, so both values are found again on the way back.
    void keyScoping() {
        PrefsFixture f;
        syncWait(f->addRecentLive("5"));
        QCOMPARE(f.raw("recent_live@"), QStringLiteral(R"(["5"])"));  // no list opened yet
        f->setListKey("0123456789abcdef");
        // What was recorded under the empty list key is not carried into the list opened
        // afterwards.
        QVERIFY(f->recentsLive().isEmpty());
        syncWait(f->toggleFavorite("live", "9"));
        QCOMPARE(f.raw("fav_live@0123456789abcdef"), QStringLiteral(R"(["9"])"));
        const Profile kid = syncWait(f->addProfile("Kid", 1, true));
        syncWait(f->setProfile(kid.id));
        QVERIFY(f->favorites("live").isEmpty());
        syncWait(f->toggleFavorite("live", "3"));
        QCOMPARE(f.raw("fav_live@0123456789abcdef~" + kid.id), QStringLiteral(R"(["3"])"));
        f->setListKey("fedcba9876543210");  // another list: its own records
        QVERIFY(f->favorites("live").isEmpty());
        f->setListKey("0123456789abcdef");
        QCOMPARE(f->favorites("live"), QStringList{"3"});
        syncWait(f->setProfile("main"));
        QCOMPARE(f->favorites("live"), QStringList{"9"});
    }

    void favoritesToggle() {
        PrefsFixture f;
        f->setListKey("0123456789abcdef");
        // The result of a toggle is the new state: true when the item was added, false when it was
        // removed.
        QVERIFY(syncWait(f->toggleFavorite("movie", "a")));
        QVERIFY(syncWait(f->toggleFavorite("movie", "b")));
        QCOMPARE(f->favorites("movie"), (QStringList{"b", "a"}));  // newest first
        QVERIFY(f->isFavorite("movie", "a"));
        QVERIFY(!f->isFavorite("series", "a"));
        QVERIFY(!syncWait(f->toggleFavorite("movie", "b")));
        QCOMPARE(f->favorites("movie"), QStringList{"a"});
        QVERIFY(!f->isFavorite("movie", "b"));
        QCOMPARE(f.reopen().favorites("movie"), QStringList{"a"});
    }

    void recentLiveChannels() {
        PrefsFixture f;
        f->setListKey("0123456789abcdef");
        // After the loop the list runs from 30 down to 1 and is full. Adding 10 again only moves
        // it to the front, so the size stays 30; adding 31 pushes out 1, the last entry.
        for (int i = 1; i <= 30; ++i) syncWait(f->addRecentLive(QString::number(i)));
        QCOMPARE(f->recentsLive().size(), 30);
        syncWait(f->addRecentLive("10"));  // moves to the front, no duplicate
        QCOMPARE(f->recentsLive().first(), QStringLiteral("10"));
        QCOMPARE(f->recentsLive().size(), 30);
        QCOMPARE(f->recentsLive().count("10"), 1);
        syncWait(f->addRecentLive("31"));  // the oldest goes
        QCOMPARE(f->recentsLive().size(), 30);
        QVERIFY(!f->recentsLive().contains("1"));
        QCOMPARE(f->recentsLive().first(), QStringLiteral("31"));
        // A duplicate is planted by hand, since addRecentLive would not make one. Removal must
        // take out both copies of 4, not just the first.
        f.putRaw("recent_live@0123456789abcdef", R"(["4","5","4"])");
        syncWait(f->removeRecentLive("4"));
        QCOMPARE(f->recentsLive(), QStringList{"5"});
    }

    // Seen messages run the other way from recent channels: new ones go to the end and the oldest
    // falls off the front. With 50 kept, adding 51 drops 1 and leaves 2 to 51.
    void seenMessages() {
        PrefsFixture f;
        for (int i = 1; i <= 50; ++i) syncWait(f->markSeen(QString::number(i)));
        // The revision tells a skipped write from one that stored the same content again, which
        // comparing the list could not.
        const quint64 before = f.store().revision("msg_seen");
        syncWait(f->markSeen("7"));  // already seen: nothing written
        QCOMPARE(f.store().revision("msg_seen"), before);
        syncWait(f->markSeen("51"));
        const QStringList seen = f->msgSeen();
        QCOMPARE(seen.size(), 50);
        QCOMPARE(seen.first(), QStringLiteral("2"));
        QCOMPARE(seen.last(), QStringLiteral("51"));
    }

    void qualityChoicesKeepOrder() {
        PrefsFixture f;
        f.putRaw("quality_choices", R"({"b":"HD","a":7,"c":null})");
        using Choices = QList<std::pair<QString, QString>>;
        QCOMPARE(f->qualityChoices(), (Choices{{"b", "HD"}, {"a", "7"}, {"c", ""}}));
        syncWait(f->rememberQuality("a", "FHD"));  // an existing key keeps its place
        // The key 0 would come first in a sorted map, so finding it last shows that insertion
        // order is kept. The rewrite also stores c as an empty text where it was null.
        syncWait(f->rememberQuality("0", "SD"));   // a new key goes last
        QCOMPARE(f.raw("quality_choices"), QStringLiteral(R"({"b":"HD","a":"FHD","c":"","0":"SD"})"));
        f.putRaw("quality_choices", R"(["a"])");
        QVERIFY(f->qualityChoices().isEmpty());
    }

    void featuredAndSnoozeTimes() {
        PrefsFixture f;
        QCOMPARE(f->homeFeaturedAt(), QDateTime::fromMSecsSinceEpoch(0));
        QCOMPARE(f->homeFeaturedAt().timeSpec(), Qt::LocalTime);
        QVERIFY(!f->homeFeatured());
        // The ordered form of the JSON type is needed, as the default one sorts its keys and would
        // put a before z.
        const auto featured = nlohmann::ordered_json::parse(R"({"z":[1,2],"a":{"y":1.0,"b":true}})");
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1767225600123);
        syncWait(f->setHomeFeatured(featured, "pt", at));
        auto &p = f.reopen();
        QCOMPARE(p.homeFeatured()->dump(), featured.dump());  // key order and 1.0 kept
        QCOMPARE(f.raw("home_featured"), QStringLiteral(R"({"z":[1,2],"a":{"y":1.0,"b":true}})"));
        QCOMPARE(p.homeFeaturedLang(), QStringLiteral("pt"));
        QCOMPARE(p.homeFeaturedAt(), at);
        // The time is stored as whole milliseconds since the epoch, so the 123 ms survive the
        // round trip.
        QCOMPARE(f.store().integer("home_featured_at"), 1767225600123LL);
        // Valid JSON, but an array where an object is expected, so it reads as absent. The change
        // is seen without a reopen.
        f.putRaw("home_featured", "[1]");
        QVERIFY(!p.homeFeatured());

        syncWait(p.setUpdateSnooze("2.1.0", at));
        QCOMPARE(p.updateSnoozedVersion(), QStringLiteral("2.1.0"));
        QCOMPARE(p.updateSnoozedAt(), at);
    }

    void liveFormFollowsTheFormat() {
        PrefsFixture f;
        QVERIFY(f->liveForm().servers.empty());
        LiveUrlMemory memory;
        memory.format = StreamFormat::Auto;
        memory.servers = {{"http://b.example:80", "root_ts"}, {"http://a.example:80", "live_m3u8"}};
        syncWait(f->saveLiveForm(memory));
        QCOMPARE(f.reopen().liveForm(), memory);
        // The remembered servers count only for the format they were saved with. With Hls chosen
        // the reader returns an empty memory that already carries the new format, ready to be
        // filled.
        syncWait(f->setStreamFormat(StreamFormat::Hls));  // another format: the memory counts as empty
        QVERIFY(f->liveForm().servers.empty());
        QCOMPARE(f->liveForm().format, StreamFormat::Hls);
        f.putRaw("live_form", "{broken");
        // Back to the format used for saving, so a mismatch of formats cannot be what empties the
        // result.
        syncWait(f->setStreamFormat(StreamFormat::Auto));
        QVERIFY(f->liveForm().servers.empty());
    }

    void appLogQueueWriter() {
        PrefsFixture f;
        // The writer is a plain callable with no task to wait for: its text must already be in the
        // store when the call returns, as the reopen right after it shows.
        auto writer = f->appLogWriter();
        writer(R"([{"kind":"load_error"}])");
        QCOMPARE(f.reopen().appLogQueue(), QStringLiteral(R"([{"kind":"load_error"}])"));
        // Reopening replaced the preferences object, so a new writer is taken from the current
        // one. An empty text removes the key, as the setter does.
        f->appLogWriter()(QString());
        QVERIFY(!f.store().contains("app_log_queue"));
    }
};

QTEST_GUILESS_MAIN(TestAppPrefs)
#include "test_app_prefs.moc"
