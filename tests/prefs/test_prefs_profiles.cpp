// Profiles: "main" always first, lenient reading, add/update/choose/remove with
// removal of every record of the removed profile in every list.

#include "prefs_fixture.h"
#include "support/sync_wait.h"

#include <QtTest>

namespace {
// Keeps both order and duplicates, so a comparison with the result also checks the position of
// each profile and how often an id occurs.
QStringList ids(const QList<Profile> &list) {
    QStringList out;
    for (const Profile &p : list) out << p.id;
    return out;
}
} // namespace

// Each test starts from its own PrefsFixture, and the tests share no state. Calls through f-> go
// to the preferences. putRaw() plants stored text without passing the profile writers, which lets
// malformed lists reach the reader, and raw() and store() show what was really kept. Writes are
// awaited with syncWait() before their effect is checked.
class TestPrefsProfiles : public QObject {
    Q_OBJECT
private slots:
    void emptyStoreHasMainOnly() {
        PrefsFixture f;
        QCOMPARE(f->profiles(), QList<Profile>{Profile::builtInMain()});
        QCOMPARE(f->profileId(), QStringLiteral("main"));
        QCOMPARE(f->currentProfile(), Profile::builtInMain());
    }

    void storedListReading_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("added profile alone: main put first")
            << R"([{"id":"p1","name":"A","color":2,"kids":true}])" << QStringList{"main", "p1"};
        QTest::newRow("main after others")
            << R"([{"id":"p1"},{"id":"main","name":"Me"},{"id":"p2"}])" << QStringList{"main", "p1", "p2"};
        // Only "main" is held to a single entry. The repeated "p1" stays twice, so ids of added
        // profiles are not unique when the stored list repeats them.
        QTest::newRow("second main dropped, shared ids kept")
            << R"([{"id":"main"},{"id":"p1"},{"id":"main"},{"id":"p1"}])" << QStringList{"main", "p1", "p1"};
        // The bare string "p9" is skipped even though it looks like an id, because only objects
        // count as profiles. Of the six elements just the last one is left.
        QTest::newRow("non-objects and empty ids skipped")
            << R"([1,"p9",null,{"name":"x"},{"id":""},{"id":"p3"}])" << QStringList{"main", "p3"};
        QTest::newRow("not an array") << R"({"id":"p1"})" << QStringList{"main"};
        QTest::newRow("not json") << "[{" << QStringList{"main"};
        QTest::newRow("numeric id as text") << R"([{"id":42}])" << QStringList{"main", "42"};
    }
    void storedListReading() {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        PrefsFixture f;
        f.putRaw("profiles", stored);
        QCOMPARE(ids(f->profiles()), expected);
    }

    void fieldsReadLeniently() {
        PrefsFixture f;
        f.putRaw("profiles", R"([{"id":"main","name":"Me","color":3.9,"kids":1},{"id":"p1","kids":true,"color":"2"}])");
        const auto list = f->profiles();
        QCOMPARE(list[0], (Profile{"main", "Me", 3, false}));  // color truncated; kids only for true
        // A color given as the string "2" is not converted and reads as 0, and the absent name
        // reads as empty text.
        QCOMPARE(list[1], (Profile{"p1", "", 0, true}));
    }

    void addUpdateChoose() {
        PrefsFixture f;
        const Profile a = syncWait(f->addProfile("  Ana  ", 4, true));
        QCOMPARE(a.name, QStringLiteral("Ana"));
        // The id is the letter p followed by a UUID without braces: 1 + 32 hex digits + 4 dashes =
        // 37 characters.
        QCOMPARE(a.id.size(), 37);
        QVERIFY(a.id.startsWith('p'));
        // fromString() gives a null QUuid for malformed text, so this proves that the part after
        // the p parses.
        QVERIFY(!QUuid::fromString(a.id.mid(1)).isNull());
        QCOMPARE(QUuid::fromString(a.id.mid(1)).version(), QUuid::Random);
        QCOMPARE(f->profileId(), QStringLiteral("main"));  // adding does not choose
        const Profile b = syncWait(f->addProfile("Bia", 0, false));
        QCOMPARE(ids(f->profiles()), (QStringList{"main", a.id, b.id}));
        // The exact text is compared, so field order and compact form matter. The built-in main is
        // written out too, as the first entry, once a profile has been added.
        QCOMPARE(f.raw("profiles"), QStringLiteral(R"([{"id":"main","name":"","color":0,"kids":false},)"
                                                   R"({"id":"%1","name":"Ana","color":4,"kids":true},)"
                                                   R"({"id":"%2","name":"Bia","color":0,"kids":false}])")
                                        .arg(a.id, b.id));

        // The argument order differs from addProfile(): here it is id, color, kids and then name.
        // The name is trimmed in both.
        syncWait(f->updateProfile(a.id, 5, false, " Ana Maria "));
        syncWait(f->updateProfile("main", 1, false, "Casa"));
        // An unknown id neither fails nor adds a profile, which is why the size below is still 3.
        syncWait(f->updateProfile("nobody", 1, false, "x"));
        auto &p = f.reopen();
        QCOMPARE(p.profiles()[0], (Profile{"main", "Casa", 1, false}));
        QCOMPARE(p.profiles()[1], (Profile{a.id, "Ana Maria", 5, false}));
        QCOMPARE(p.profiles().size(), 3);

        syncWait(p.setProfile(b.id));
        QCOMPARE(f.reopen().profileId(), b.id);  // the choice survives restarts
        QCOMPARE(f->currentProfile().name, QStringLiteral("Bia"));
        syncWait(f->setProfile("main"));
        // Choosing main removes the key instead of storing "main", so an absent key and the main
        // profile mean the same.
        QVERIFY(!f.store().contains("profile_current"));
        QCOMPARE(f->profileId(), QStringLiteral("main"));
    }

    void missingCurrentReadsAsMain() {
        PrefsFixture f;
        f.putRaw("profile_current", "p-gone");
        // The id matches no stored profile, so the read falls back to main without writing
        // anything.
        QCOMPARE(f->profileId(), QStringLiteral("main"));
        QCOMPARE(f->currentProfile(), Profile::builtInMain());
        QVERIFY(f.store().contains("profile_current"));  // stale key stays
    }

    void removeDeletesEveryRecordOfTheProfile() {
        PrefsFixture f;
        const Profile kid = syncWait(f->addProfile("Kid", 2, true));
        const Profile other = syncWait(f->addProfile("Other", 3, false));
        // Records belong to a pair of list key and profile. The loops fill 2 lists for 3 profiles
        // with 6 records each, 36 in all.
        for (const QString list : {"1111111111111111", "2222222222222222"}) {
            f->setListKey(list);
            for (const QString &profile : {QStringLiteral("main"), kid.id, other.id}) {
                syncWait(f->setProfile(profile));
                syncWait(f->toggleFavorite("live", "1"));
                syncWait(f->addRecentLive("1"));
                syncWait(f->saveHistory(WatchEntry{"movie", "m", {}, "M", {}, {}, 5, 100, 0}));
                syncWait(f->saveEpisodeMark("s", "e", false, 1000, 100));
                syncWait(f->rememberDuration("m", 5000));
                syncWait(f->setHiddenCategories("movie", {"4"}));
            }
        }
        // The profile to be removed is made the current one, so its removal must also reset the
        // choice. The count below is taken after this, with profile_current in it.
        syncWait(f->setProfile(kid.id));
        const int before = int(f.store().size());
        // The active list is still "2222222222222222" here, so the records under the first list
        // have to be found without switching to it.
        syncWait(f->removeProfile(kid.id));
        QCOMPARE(ids(f->profiles()), (QStringList{"main", other.id}));
        QCOMPARE(f->profileId(), QStringLiteral("main"));
        QVERIFY(!f.store().contains("profile_current"));
        for (const QString &key : f.store().keys()) QVERIFY2(!key.endsWith("~" + kid.id), qPrintable(key));
        // Two lists with 6 records each plus profile_current make 13 fewer keys. The exact count
        // also catches a removal that takes too much. The "profiles" key is rewritten, not
        // removed, so it does not change the sum.
        QCOMPARE(int(f.store().size()), before - 2 * 6 - 1);
        // The others keep theirs.
        f->setListKey("2222222222222222");
        QCOMPARE(f->favorites("live"), QStringList{"1"});
        syncWait(f->setProfile(other.id));
        QCOMPARE(f->history().size(), 1);

        const int now = int(f.store().size());
        // The refusal shows as a call that completes and leaves the number of keys and both
        // profiles as they were.
        syncWait(f->removeProfile("main"));  // refused
        QCOMPARE(int(f.store().size()), now);
        QCOMPARE(f->profiles().size(), 2);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPrefsProfiles)
#include "test_prefs_profiles.moc"
