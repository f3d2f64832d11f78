/*
 * Checks how a JSON update offer becomes an AppUpdate, how its version ranks against the running
 * build, and when a snooze or a recent check holds things back. Tests start from one valid offer
 * and change a field or two, so a refusal points at the changed field. Slots ending in _data fill
 * the rows that the slot of the same stem fetches and runs once per row. The channel override is
 * state shared by the whole process, so it has to be reset between tests.
 */
#include "session/update_offer.h"
#include "session/update_settings.h"

#include <QtTest>

using nlohmann::ordered_json;

// Lets QTest columns carry JSON values. It has to stand at global scope, before the first
// addColumn or QFETCH of this type.
Q_DECLARE_METATYPE(ordered_json)

namespace {
// A SHA-256 digest is 64 hex digits, so this is well formed though it is the digest of no real
// download.
const std::string kSha(64, 'a');

// Version 1.2.0 is above the running 1.0.0, so this offer both parses and counts as newer;
// offerOfAnAnswer() relies on that.
ordered_json validOffer() {
    return ordered_json{{"version", "1.2.0"}, {"build", 120},          {"size", 4096},
                        {"sha256", kSha},     {"url", "https://cdn.example.com/quno-1.2.0.apk"},
                        {"path", "/files/quno-1.2.0.apk"},             {"required", true},
                        {"notes", "Faster guide"}, {"abi", "arm64-v8a"}, {"product", "quno"},
                        {"channel", "stable"}};
}

// The offer is taken by value, so the caller's object stays unchanged and calls can be nested. The
// key is added if absent, replaced otherwise.
ordered_json with(ordered_json o, const std::string &key, ordered_json value) {
    o[key] = std::move(value);
    return o;
}

ordered_json without(ordered_json o, const std::string &key) {
    o.erase(key);
    return o;
}
} // namespace

class TestUpdateOffer : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, even a failed one, so an
    // override cannot leak into the next.
    void cleanup() { updateOverrideForTests(std::nullopt); }

    void readsEveryField() {
        const std::optional<AppUpdate> u = AppUpdate::fromJson(validOffer());
        // QVERIFY leaves the slot on failure, so the lines below never dereference an empty
        // optional.
        QVERIFY(u);
        QCOMPARE(u->version, "1.2.0");
        QVERIFY(u->required);
        QCOMPARE(u->notes, "Faster guide");
        QCOMPARE(u->url, "https://cdn.example.com/quno-1.2.0.apk");
        QCOMPARE(u->path, "/files/quno-1.2.0.apk");
        QCOMPARE(u->sha256, QString::fromStdString(kSha));
        QCOMPARE(u->size, 4096);
        QCOMPARE(u->abi, "arm64-v8a");
        QCOMPARE(u->product, "quno");
        QCOMPARE(u->channel, "stable");
    }

    // Rows with valid set to false carry empty texts and 0 merely to fill the columns; validity()
    // returns before reading them.
    void validity_data() {
        QTest::addColumn<ordered_json>("offer");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        const ordered_json v = validOffer();
        const QString url = "https://cdn.example.com/quno-1.2.0.apk";
        const QString path = "/files/quno-1.2.0.apk";
        // The array wraps an offer that is valid by itself, so only the outer type can cause the
        // refusal.
        QTest::newRow("not an object") << ordered_json::array({v}) << false << "" << "" << qint64(0);
        // Numbers may come as text with spaces around them: " 1024 " gives 1024.
        QTest::newRow("size as spaced text") << with(v, "size", " 1024 ") << true << url << path << qint64(1024);
        QTest::newRow("size zero") << with(v, "size", 0) << false << "" << "" << qint64(0);
        QTest::newRow("size negative text") << with(v, "size", "-5") << false << "" << "" << qint64(0);
        // JSON keeps 2048.0 as a float, yet it is accepted because nothing is lost as an integer;
        // 20.5 in the next row is refused.
        QTest::newRow("size whole float") << with(v, "size", 2048.0) << true << url << path << qint64(2048);
        QTest::newRow("size fraction") << with(v, "size", 20.5) << false << "" << "" << qint64(0);
        QTest::newRow("size not a number") << with(v, "size", "big") << false << "" << "" << qint64(0);
        QTest::newRow("no build") << without(v, "build") << false << "" << "" << qint64(0);
        QTest::newRow("build as text") << with(v, "build", "120") << true << url << path << qint64(4096);
        // A boolean must not slip through as the number 1.
        QTest::newRow("build a boolean") << with(v, "build", true) << false << "" << "" << qint64(0);
        QTest::newRow("version with five parts") << with(v, "version", "1.2.3.4.5") << false << "" << "" << qint64(0);
        QTest::newRow("version spaced") << with(v, "version", " 1.2 ") << true << url << path << qint64(4096);
        QTest::newRow("version with letters") << with(v, "version", "1.2b") << false << "" << "" << qint64(0);
        // U+0663 is the Arabic-Indic digit three. A Unicode-aware digit test would accept it, so
        // this row holds the parser to ASCII digits.
        QTest::newRow("version non-ASCII digits") << with(v, "version", "1.\u0663") << false << "" << "" << qint64(0);
        QTest::newRow("sha256 upper case") << with(v, "sha256", std::string(64, 'F')) << true << url << path
                                           << qint64(4096);
        QTest::newRow("sha256 short") << with(v, "sha256", std::string(63, 'a')) << false << "" << "" << qint64(0);
        // An ftp address does not count as a url, and without a path there is nowhere left to
        // download from, so the whole offer fails.
        QTest::newRow("other scheme, no path")
            << without(with(v, "url", "ftp://cdn.example.com/q.apk"), "path") << false << "" << "" << qint64(0);
        // With a usable path the offer survives, but the ftp address is blanked rather than passed
        // on.
        QTest::newRow("other scheme, with path")
            << with(v, "url", "ftp://cdn.example.com/q.apk") << true << "" << path << qint64(4096);
        // A path without a leading slash is dropped the same way, leaving the url to carry the
        // offer.
        QTest::newRow("relative path dropped")
            << with(v, "path", "files/q.apk") << true << url << "" << qint64(4096);
        QTest::newRow("neither url nor path")
            << with(without(v, "url"), "path", "files/q.apk") << false << "" << "" << qint64(0);
    }
    void validity() {
        QFETCH(ordered_json, offer);
        QFETCH(bool, valid);
        const std::optional<AppUpdate> u = AppUpdate::fromJson(offer);
        QCOMPARE(bool(u), valid);
        if (!u) return;
        QFETCH(QString, url);
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QCOMPARE(u->url, url);
        QCOMPARE(u->path, path);
        QCOMPARE(u->size, size);
        // Comparing the digest with its own lower-case form proves it was normalised: the row of
        // 64 'F' must come out as 64 'f'.
        QCOMPARE(u->sha256, u->sha256.toLower());
    }

    // Just the JSON boolean true makes an update required. The text "true", the number 1 and a
    // missing key leave it optional, and the offer still parses.
    void requiredOnlyWhenTrue() {
        QVERIFY(!AppUpdate::fromJson(with(validOffer(), "required", "true"))->required);
        QVERIFY(!AppUpdate::fromJson(with(validOffer(), "required", 1))->required);
        QVERIFY(!AppUpdate::fromJson(without(validOffer(), "required"))->required);
    }

    // The compared column is the sign of the row's version against the running one: 1 is higher, 0
    // equal, -1 lower. Missing places count as 0, so "1.0" equals 1.0.0.
    void versions_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("compared");
        QTest::addColumn<bool>("newer");
        // This build is 1.0.0.
        QTest::newRow("same, shorter") << "1.0" << 0 << false;
        QTest::newRow("same, four places") << "1.0.0.0" << 0 << false;
        QTest::newRow("leading zeros") << "01.00.0" << 0 << false;
        QTest::newRow("fourth place") << "1.0.0.1" << 1 << true;
        QTest::newRow("numbers, not texts") << "1.0.10" << 1 << true;
        // The first differing place decides: 0 is below 1, so the 10 in the second place no longer
        // matters.
        QTest::newRow("older minor") << "0.10.0" << -1 << false;
        // The last number does not fit a 64-bit integer. It must still rank above 0 instead of
        // wrapping or failing to parse.
        QTest::newRow("number longer than 64 bits") << "1.0.99999999999999999999999" << 1 << true;
        QTest::newRow("unreadable counts as 0") << "v2" << -1 << false;
        // A fifth place makes the whole text unreadable, so it counts as 0 and its leading 2 is
        // not used.
        QTest::newRow("five places unreadable") << "2.0.0.0.1" << -1 << false;
    }
    void versions() {
        QFETCH(QString, version);
        QFETCH(int, compared);
        QFETCH(bool, newer);
        // The expected signs hold only for a running 1.0.0. If the build's version changes, the
        // rows must be worked out again.
        QCOMPARE(appVersion(), "1.0.0");
        QCOMPARE(compareVersions(version), compared);
        QCOMPARE(isNewerVersion(version), newer);
    }

    void offerOfAnAnswer() {
        QVERIFY(offerFrom(ordered_json{{"status", "ok"}, {"update", validOffer()}}));
        // "1.0" is a readable version but equals the running 1.0.0, so there is nothing to offer.
        QVERIFY(!offerFrom(ordered_json{{"status", "ok"}, {"update", with(validOffer(), "version", "1.0")}}));
        QVERIFY(!offerFrom(ordered_json{{"status", "success"}, {"update", validOffer()}}));
        QVERIFY(!offerFrom(ordered_json{{"status", "ok"}, {"update", with(validOffer(), "size", 0)}}));
        QVERIFY(!offerFrom(ordered_json{{"status", "ok"}}));
        QVERIFY(!offerFrom(ordered_json::array()));
    }

    void productAndChannel() {
        const AppUpdate u = *AppUpdate::fromJson(validOffer());
        // These checks must come before the first override, while the build's own empty channel is
        // still in force.
        QVERIFY(updateChannel().isEmpty());  // this build checks for nothing
        QVERIFY(!updatesEnabled());
        QVERIFY(!u.belongsTo());
        // The override is trimmed before comparing, so " stable " matches the offer's "stable".
        updateOverrideForTests(QStringLiteral(" stable "));
        QVERIFY(u.belongsTo());
        AppUpdate other = u;
        other.channel = "beta";
        QVERIFY(!other.belongsTo());
        // Starting again from the matching offer makes the product the only difference.
        other = u;
        other.product = "quno-tv";
        QVERIFY(!other.belongsTo());
        // An override of spaces alone counts as no channel, so even the matching offer is turned
        // away.
        updateOverrideForTests(QStringLiteral("  "));
        QVERIFY(!u.belongsTo());
    }

    // A snooze hides its own version from the moment it is set until just before 24 hours: 1439
    // minutes hides, 1440 does not. A snooze time in the future hides nothing.
    void snooze_data() {
        QTest::addColumn<QString>("snoozedVersion");
        QTest::addColumn<qint64>("minutesSince");
        QTest::addColumn<bool>("hides");
        QTest::newRow("23 h later") << "1.2.0" << qint64(23 * 60) << true;
        QTest::newRow("just under 24 h") << "1.2.0" << qint64(24 * 60 - 1) << true;
        QTest::newRow("24 h later") << "1.2.0" << qint64(24 * 60) << false;
        QTest::newRow("at once") << "1.2.0" << qint64(0) << true;
        QTest::newRow("snooze in the future") << "1.2.0" << qint64(-60) << false;
        QTest::newRow("another version") << "1.1.0" << qint64(60) << false;
        QTest::newRow("nothing snoozed") << "" << qint64(60) << false;
    }
    void snooze() {
        QFETCH(QString, snoozedVersion);
        QFETCH(qint64, minutesSince);
        QFETCH(bool, hides);
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1767225600000);
        // The snooze time comes before the current time here, and addSecs wants seconds, hence the
        // factor 60. A fixed start keeps the result independent of the real clock.
        QCOMPARE(snoozed("1.2.0", snoozedVersion, at, at.addSecs(minutesSince * 60)), hides);
    }

    // A check is due from exactly 6 hours on: 359 minutes is too early, 360 is enough. A last
    // check in the future is due too, so a wrong clock cannot block checking.
    void due_data() {
        QTest::addColumn<qint64>("minutesSince");
        QTest::addColumn<bool>("due");
        QTest::newRow("5 h 59 min") << qint64(5 * 60 + 59) << false;
        QTest::newRow("6 h") << qint64(6 * 60) << true;
        QTest::newRow("a day") << qint64(24 * 60) << true;
        QTest::newRow("last check in the future") << qint64(-1) << true;
    }
    void due() {
        QFETCH(qint64, minutesSince);
        QFETCH(bool, due);
        const QDateTime last = QDateTime::fromMSecsSinceEpoch(1767225600000);
        // The current time comes first and the last check second, the reverse of snoozed().
        QCOMPARE(dueCheck(last.addSecs(minutesSince * 60), last), due);
    }

    // The epoch stands for "never checked".
    void dueWhenNeverChecked() { QVERIFY(dueCheck(QDateTime::fromMSecsSinceEpoch(1767225600000), QDateTime::fromMSecsSinceEpoch(0))); }
};

// The guiless main needs no display. The .moc include after it is required because the Q_OBJECT
// class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestUpdateOffer)
#include "test_update_offer.moc"
