/*
 * Tests an on-disk cache that keeps six JSON catalog parts as one set, all stamped with the same
 * fetch time, and that should give back either the whole set or nothing. Sample bodies go in
 * through write() or, from staged files, through writeStaged(); read() then parses them back, and
 * the tests damage files in between to provoke a miss. Folder snapshots taken before and after a
 * failed write show that the previous set stayed as it was. Tests that touch the disk work in
 * their own temporary folder, so they share no state and can run in any order.
 */
#include "provider/catalog_cache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <memory>

namespace {
// The order must follow kCatalogParts, because the tests use one index for both: index 4 is "vod"
// here and must hold a VodList in what read() returns.
const QStringList kNames = {"live", "live_cats", "vod_cats", "series_cats", "vod", "series"};

QHash<QString, QByteArray> sampleParts() {
    // The "vod" literal needs the x delimiter because the title "Alpha (2011)" contains )" and
    // would end a plain raw string early. "series_cats" is an empty array, which counts as a
    // present part, unlike null bytes.
    return {
        {"live", R"([{"stream_id":1,"name":" One ","category_id":"3","tv_archive":1}])"},
        {"live_cats", R"([{"category_id":"3","category_name":"News"}])"},
        {"vod_cats", R"([{"category_id":"7","category_name":"Films"}])"},
        {"series_cats", "[]"},
        {"vod", R"x([{"stream_id":10,"name":"Alpha (2011)","added":"1700000000"},{"stream_id":11,"name":"B"}])x"},
        {"series", R"([{"series_id":5,"name":"Show","backdrop_path":["x.jpg"]}])"},
    };
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    // A missing file and a folder both come back as a null array instead of failing the test.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // QVERIFY returns from the function it stands in, so this helper has to return void. The file
    // is closed, and its bytes flushed, when f goes out of scope.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Maps each entry name to its bytes. Folders are listed too, with null content, so a stray
// subfolder also makes two snapshots differ. It doesn't descend into subfolders.
QHash<QString, QByteArray> snapshot(const QString &folder) {
    QHash<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        out.insert(name, readFile(folder + "/" + name));
    return out;
}
} // namespace

// QtTest runs the private slots as tests, and takes the rows for malformedSetIsAMiss from the slot
// with the same name plus _data.
class TestCatalogCache : public QObject {
    Q_OBJECT
private slots:
    void listKeyIsShortSha1() {
        // printf 'http://h.example:8080|user|pass' | sha1sum
        XtreamLogin login{"http://h.example:8080", "user", "pass"};
        // The key is the first 16 of the 40 hex digits of the hash over server, user and password
        // joined by "|". Changing that form would change the folder name for the same login.
        QCOMPARE(CatalogCache::listKey(login), QStringLiteral("15186eb5d8817212"));
        XtreamLogin other{"http://h.example:8080", "user", "pass2"};
        // The password is part of the key, so a login with a changed password gets another folder.
        QVERIFY(CatalogCache::listKey(other) != CatalogCache::listKey(login));
        QCOMPARE(CatalogCache::folderFor("/root", "abc"), QStringLiteral("/root/abc"));
        // Without a root there is no folder, and read() treats the resulting empty path as a miss.
        QCOMPARE(CatalogCache::folderFor("", "abc"), QString());
    }

    void writeThenReadGivesTheSameItems() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/a/b/key";  // missing parents are made
        const auto parts = sampleParts();
        QVERIFY(CatalogCache::write(folder, parts, 1700000000123));

        // The exact file form, without white space, one "at" for all six.
        QCOMPARE(readFile(folder + "/vod_cats.json"),
                 QByteArray(R"({"at":1700000000123,"items":[{"category_id":"7","category_name":"Films"}]})"));
        QVERIFY(QDir(folder).entryList({"*.tmp"}, QDir::Files).isEmpty());

        auto read = CatalogCache::read(folder);
        QVERIFY(read);
        // The stamp is in milliseconds and doesn't fit in 32 bits, so a narrowed value would show
        // up here.
        QCOMPARE(read->atMs, 1700000000123);
        for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
            // The expected items come from parsing the raw body directly, so the loop checks that
            // storing a part changes nothing in it.
            auto expected = parseCatalogPart(kCatalogParts[i], parts.value(kNames[int(i)]));
            QVERIFY(expected);
            QVERIFY(std::visit(
                [&](const auto &got) {
                    using L = std::decay_t<decltype(got)>;
                    // get_if gives null when the two variants hold different list types, so a part
                    // read as the wrong kind fails. The lists are then compared by value, not by
                    // pointer.
                    auto *want = std::get_if<L>(&expected->items);
                    return want && *want && got && **want == *got;
                },
                read->items[i]));
        }
        const auto vod = std::get<VodList>(read->items[4]);
        QCOMPARE(vod->size(), std::size_t(2));
        // The sample has no year field; 2011 is taken from the title "Alpha (2011)".
        QCOMPARE(vod->at(0).year, 2011);
    }

    // One part from another write (the other parts left from before a kill,
    // say) makes the whole set a miss instead of a mix of two fetches.
    void partsOfTwoWritesAreAMiss() {
        QTemporaryDir dir;
        QVERIFY(CatalogCache::write(dir.path(), sampleParts(), 5000));
        writeFile(dir.path() + "/vod.json", CatalogCache::fileBytes(4000, "[]"));
        QVERIFY(!CatalogCache::read(dir.path()));
        // Same content, now with the stamp of the other five files: the set reads again, so the
        // miss above came from 4000 against 5000 and not from the replaced rows.
        writeFile(dir.path() + "/vod.json", CatalogCache::fileBytes(5000, "[]"));
        QCOMPARE(CatalogCache::read(dir.path())->atMs, qint64(5000));
    }

    void malformedSetIsAMiss_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");  // empty: remove the file
        QTest::addColumn<bool>("asFolder");      // make the file a folder (unreadable as a file)
        QTest::newRow("five of six files") << "series.json" << QByteArray() << false;
        QTest::newRow("items not an array") << "vod.json" << QByteArray(R"({"at":1,"items":{}})") << false;
        QTest::newRow("at not an integer") << "live.json" << QByteArray(R"({"at":1.5,"items":[]})") << false;
        QTest::newRow("at as text") << "live.json" << QByteArray(R"({"at":"1","items":[]})") << false;
        QTest::newRow("no at") << "live_cats.json" << QByteArray(R"({"items":[]})") << false;
        QTest::newRow("not an object") << "vod_cats.json" << QByteArray("[]") << false;
        QTest::newRow("truncated") << "vod.json" << QByteArray(R"({"at":1,"items":[{"stream_id":1)") << false;
        QTest::newRow("garbage") << "series_cats.json" << QByteArray("\xff\xfe garbage") << false;
        // QByteArray("") is empty but not null, so this row leaves a file of zero bytes, while
        // QByteArray() leaves no file at all.
        QTest::newRow("empty file") << "series.json" << QByteArray("") << false;
        QTest::newRow("file unreadable") << "live.json" << QByteArray() << true;
    }
    void malformedSetIsAMiss() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, asFolder);
        QTemporaryDir dir;
        QVERIFY(CatalogCache::write(dir.path(), sampleParts(), 1000));
        // The untouched set must read first, so that the later miss can only come from the one
        // changed file.
        QVERIFY(CatalogCache::read(dir.path()));
        const QString path = dir.path() + "/" + file;
        // The file has to go first, since mkdir fails where a file of that name exists.
        QFile::remove(path);
        if (asFolder) QVERIFY(QDir().mkdir(path));
        else if (!bytes.isNull()) writeFile(path, bytes);
        QVERIFY(!CatalogCache::read(dir.path()));
        // Nothing is repaired or deleted by a read.
        QCOMPARE(QFileInfo::exists(path), asFolder || !bytes.isNull());
    }

    void folderThatIsNoFolderIsAMiss() {
        QTemporaryDir dir;
        writeFile(dir.path() + "/key", "not a folder");
        QVERIFY(!CatalogCache::read(dir.path() + "/key"));
        QVERIFY(!CatalogCache::read(dir.path() + "/absent"));
        QVERIFY(!CatalogCache::read(QString()));
        // Writing under a file fails quietly.
        QVERIFY(!CatalogCache::write(dir.path() + "/key/sub", sampleParts(), 1));
    }

    void missingPartWritesNothing() {
        QTemporaryDir dir;
        QVERIFY(CatalogCache::write(dir.path(), sampleParts(), 1000));
        const auto before = snapshot(dir.path());
        auto parts = sampleParts();
        parts.remove("vod");
        QVERIFY(!CatalogCache::write(dir.path(), parts, 2000));
        parts = sampleParts();
        // A key with null bytes is refused just like a missing key. A part with no rows has to be
        // given as "[]".
        parts["series"] = QByteArray();
        QVERIFY(!CatalogCache::write(dir.path(), parts, 2000));
        QCOMPARE(snapshot(dir.path()), before);
        QCOMPARE(CatalogCache::read(dir.path())->atMs, qint64(1000));
    }

    // A part that fails half-way through the new set leaves the previous set
    // whole, and nothing of the new one beside it.
    void failedWriteKeepsThePreviousSet() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/key";
        QVERIFY(CatalogCache::write(folder, sampleParts(), 1000));
        const auto before = snapshot(folder);
        std::array<QString, 6> files;
        for (std::size_t i = 0; i < files.size(); ++i) {
            files[i] = dir.path() + "/rows" + QString::number(i);
            // Index 5 is the last part, so five good files come before the bad one. A lone "[" is
            // an array that never closes.
            writeFile(files[i], i == 5 ? QByteArray("[") : QByteArray("[]"));  // the last one is cut short
        }
        QVERIFY(!CatalogCache::writeStaged(folder, files, 2000));
        QCOMPARE(snapshot(folder), before);
        QCOMPARE(CatalogCache::read(folder)->atMs, qint64(1000));
        // The new set is built in a sibling folder with the suffix ".set", which must not outlast
        // a failed write.
        QVERIFY(!QFileInfo::exists(folder + ".set"));
    }

    // The new set takes the folder's place whole: whatever the folder held
    // goes, and what a killed write left beside it is cleared first.
    void writeReplacesTheFolderWhole() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/key";
        QVERIFY(CatalogCache::write(folder, sampleParts(), 1000));
        QFile::remove(folder + "/series.json");
        // A folder with content now sits where a part file belongs, so clearing the old set has to
        // be recursive.
        QVERIFY(QDir().mkpath(folder + "/series.json/x"));
        writeFile(folder + "/stray", "x");
        QVERIFY(QDir().mkpath(folder + ".set/live.json"));  // a killed write's leftovers
        QVERIFY(CatalogCache::write(folder, sampleParts(), 2000));
        QCOMPARE(CatalogCache::read(folder)->atMs, qint64(2000));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 6);
        // Looking at the parent shows that neither the ".set" folder nor any other visible helper
        // entry stays beside the finished set.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"key"});
    }

    // The staged rows of each part are copied into the same files write()
    // makes; a staged file that is gone fails the write and keeps the
    // previous set. Staged files go with their last holder.
    void stagedRowsWriteTheSameFiles() {
        QTemporaryDir dir;
        const auto parts = sampleParts();
        // This is the reference copy. Both writes need the same stamp, because it is part of the
        // file bytes being compared.
        QVERIFY(CatalogCache::write(dir.path() + "/direct", parts, 1700000000123));
        std::array<std::shared_ptr<CatalogCache::StagedRows>, 6> staged;
        std::array<QString, 6> files;
        for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
            const QString path = CatalogCache::newStagingPath(dir.path(), "key", kCatalogParts[i]);
            QVERIFY(path.startsWith(dir.path() + "/.staging/"));
            // QFile makes no missing parents, so newStagingPath() must already have created the
            // .staging folder.
            writeFile(path, parts.value(kNames[int(i)]));
            staged[i] = std::make_shared<CatalogCache::StagedRows>(path);
            files[i] = path;
        }
        // A second call for the same key and part gives a new name, so two fetches of one part
        // don't write into the same file.
        QVERIFY(files[0] != CatalogCache::newStagingPath(dir.path(), "key", kCatalogParts[0]));
        const QString folder = dir.path() + "/key";
        QVERIFY(CatalogCache::writeStaged(folder, files, 1700000000123));
        QCOMPARE(snapshot(folder), snapshot(dir.path() + "/direct"));

        const auto before = snapshot(folder);
        // This was the only holder, so the file is deleted right here, while files[5] still names
        // it.
        staged[5].reset();
        QVERIFY(!QFileInfo::exists(files[5]));
        QVERIFY(!CatalogCache::writeStaged(folder, files, 2000));
        QCOMPARE(snapshot(folder), before);
        // An empty path is refused in the same way as a path whose file is gone.
        files[5].clear();
        QVERIFY(!CatalogCache::writeStaged(folder, files, 2000));
        QCOMPARE(snapshot(folder), before);
        QVERIFY(CatalogCache::newStagingPath("", "key", CatalogPart::vod).isEmpty());

        // Left by a process that is gone: swept; ours and a running one's stay.
        const QString gone = dir.path() + "/.staging/key-vod-2147483646-1.rows";
        // The process number stands after the part name. Number 1 is always running on Unix
        // systems, while 2147483646 lies far above the process numbers Linux hands out.
        const QString running = dir.path() + "/.staging/key-vod-1-1.rows";
        writeFile(gone, "[]");
        writeFile(running, "[]");
        CatalogCache::sweepStaging(dir.path());
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(QFileInfo::exists(running));
        // This file carries the test's own process number and is still held by staged[0].
        QVERIFY(QFileInfo::exists(files[0]));
    }

    void removeDeletesTheFolder() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/key";
        QVERIFY(CatalogCache::write(folder, sampleParts(), 1));
        QVERIFY(CatalogCache::remove(folder));
        QVERIFY(!QFileInfo::exists(folder));
        // True means the folder is gone afterwards, not that something was deleted, so calling it
        // twice is fine.
        QVERIFY(CatalogCache::remove(folder));  // already gone
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc include has to follow
// the class, because a Q_OBJECT class in a .cpp file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestCatalogCache)
#include "test_catalog_cache.moc"
