// The store under the preferences: real SQLite files in temporary folders,
// reopened as the next start would, killed mid-burst, corrupt and foreign files.

#include "prefs/app_prefs.h"
#include "base/kv_store.h"
#include "base/app_log.h"
#include "support/sync_wait.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

namespace {
// The test program starts itself with this flag as the first argument, and main() then runs the
// writer instead of the tests.
constexpr const char *kWriterFlag = "--prefs-burst-writer";

// Child mode: writes until killed, printing the number of each write once it returned.
int runBurstWriter(const QString &path) {
    auto prefs = AppPrefs::open(nullptr, path);
    // Must be the same key that killedMidBurstKeepsEveryReturnedWrite() sets before reading,
    // because the episode marks are looked up under it.
    prefs->setListKey(QStringLiteral("0123456789abcdef"));
    // There is no end condition: the loop runs until the parent kills the process.
    for (int i = 0;; ++i) {
        // Both writes of a round are awaited before its number is printed. A number i seen by the
        // parent therefore vouches for burst_i and for the mark of episode i.
        auto a = prefs->store().setText(QStringLiteral("burst_%1").arg(i), QStringLiteral("value %1").arg(i));
        syncWait(std::move(a));
        // Marks are spread over series of 1000 episodes, and the position identifies the round: i
        // = 1234 gives series s1, episode e1234 and position 61234.
        auto b = prefs->saveEpisodeMark(QStringLiteral("s%1").arg(i / 1000), QStringLiteral("e%1").arg(i), false,
                                        2400000, 60000 + i);
        syncWait(std::move(b));
        std::printf("%d\n", i);
        // Standard output to a pipe is buffered in blocks, so without the flush the parent would
        // get the numbers late and the kill would lose those still in the buffer.
        std::fflush(stdout);
    }
}

// Gives only the permission bits, without the file type. A file that can't be read by stat() gives
// -1, which equals no real mode, so the comparison fails.
int modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}
} // namespace

// Most tests write to a file in a temporary folder of their own, let the store go, and open the
// same path again to see what was really kept. The result of opened() tells which way an open
// went: a new file, an existing one, a replacement for something moved aside, or memory alone.
// Tests on KvStore check the raw keys and types, while those on AppPrefs also check the log and
// the records built on top.
class TestPrefsStore : public QObject {
    Q_OBJECT
private slots:
    void valuesSurviveReopenWithTheirTypes() {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so opening the store has to create it as well.
        const QString path = dir.filePath(QStringLiteral("sub/prefs.sqlite"));
        {
            // The inner block destroys the store before the second open, so the values below come
            // from the file and not from memory.
            auto store = KvStore::open(path);
            QCOMPARE(store->opened(), KvStore::Opened::Created);
            syncWait(store->setText(QStringLiteral("t"), QStringLiteral("ünï \"q\" ✓")));
            // A null QString is written. It must come back as text that is present but empty, not
            // as an absent key.
            syncWait(store->setText(QStringLiteral("empty"), QString()));
            syncWait(store->setBool(QStringLiteral("b"), false));
            // This is -(2^53 + 1), which a double cannot hold exactly. A detour through floating
            // point would round it to -9007199254740992.
            syncWait(store->setInteger(QStringLiteral("i"), -9007199254740993LL));
            syncWait(store->setText(QStringLiteral("gone"), QStringLiteral("x")));
            syncWait(store->remove(QStringLiteral("gone")));
            syncWait(store->setText(QStringLiteral("t2"), QStringLiteral("a")));
            syncWait(store->setInteger(QStringLiteral("t2"), 5));  // a key changes type
        }
        auto store = KvStore::open(path);
        QCOMPARE(store->opened(), KvStore::Opened::Existing);
        QCOMPARE(store->text(QStringLiteral("t")), QStringLiteral("ünï \"q\" ✓"));
        QCOMPARE(store->text(QStringLiteral("empty")), QString(""));
        QVERIFY(store->text(QStringLiteral("empty"))->isEmpty());
        QCOMPARE(store->boolean(QStringLiteral("b")), false);
        QCOMPARE(store->integer(QStringLiteral("i")), -9007199254740993LL);
        QVERIFY(!store->contains(QStringLiteral("gone")));
        QCOMPARE(store->integer(QStringLiteral("t2")), 5);
        // A value of another type reads as absent.
        QVERIFY(!store->text(QStringLiteral("t2")));
        QVERIFY(!store->boolean(QStringLiteral("i")));
        // The five keys are t, empty, b, i and t2. The removed key is gone, and t2 counts once
        // although it was written with two types.
        QCOMPARE(store->size(), 5);
    }

    void filesAreOwnerOnly() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        auto store = KvStore::open(path);
        syncWait(store->setText(QStringLiteral("device_key"), QStringLiteral("secret")));
        QCOMPARE(modeOf(path), 0600);
        // The write-ahead log and its index hold or describe the same data as the main file, so
        // they need the same mode. They are checked only where SQLite has created them.
        if (QFile::exists(path + "-wal")) QCOMPARE(modeOf(path + "-wal"), 0600);
        if (QFile::exists(path + "-shm")) QCOMPARE(modeOf(path + "-shm"), 0600);
        // The store is closed first, so the mode set below is met by a new open and not by a
        // running store.
        store.reset();
        // A file left readable by others is closed down on the next open.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        store = KvStore::open(path);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(store->text(QStringLiteral("device_key")), QStringLiteral("secret"));
    }

    void journalIsWal() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        auto store = KvStore::open(path);
        syncWait(store->setText(QStringLiteral("k"), QStringLiteral("v")));
        // Checked while the store is still open, because SQLite normally deletes the -wal file
        // when the last connection closes.
        QVERIFY(QFile::exists(path + "-wal"));
    }

    void readAfterWriteIsImmediateAndRevisionsMove() {
        auto store = KvStore::inMemory();
        // Zero stands for a key that is not there. A put gives a revision above it.
        QCOMPARE(store->revision(QStringLiteral("k")), 0u);
        store->put(QStringLiteral("k"), QStringLiteral("1"));
        const auto r1 = store->revision(QStringLiteral("k"));
        QVERIFY(r1 > 0);
        // Writing the same value again still raises the revision, so a changed revision does not
        // prove a changed value.
        store->put(QStringLiteral("k"), QStringLiteral("1"));
        QVERIFY(store->revision(QStringLiteral("k")) > r1);
        QVERIFY(store->erase(QStringLiteral("k")));
        // Erasing takes the revision back to 0 instead of counting on.
        QCOMPARE(store->revision(QStringLiteral("k")), 0u);
    }

    void unreadableFileIsMovedAside_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("garbage bytes") << "garbage";
        QTest::newRow("another program's database") << "foreign";
        QTest::newRow("our table with other columns") << "columns";
        QTest::newRow("damaged pages") << "damaged";
        QTest::newRow("empty file") << "empty";
    }
    void unreadableFileIsMovedAside() {
        QFETCH(QString, shape);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        // Builds a valid SQLite file at the store's path through a plain connection, without using
        // KvStore.
        auto makeDb = [&](const QStringList &statements) {
            // Qt keeps connections in a registry by name, so the name must not collide with
            // another one in use.
            const QString name = QStringLiteral("fixture_") + shape;
            {
                // The database and query objects must be gone before removeDatabase(), otherwise
                // Qt warns that the connection is still in use. The inner block sees to that.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                for (const QString &s : statements) QVERIFY2(q.exec(s), qPrintable(s));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        };
        bool expectReplaced = true;
        if (shape == "garbage") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(5000, 'x'));
        } else if (shape == "foreign") {
            makeDb({"CREATE TABLE contacts (name TEXT, phone TEXT)", "INSERT INTO contacts VALUES ('a', '1')"});
        } else if (shape == "columns") {
            // The file is sound and has a table named kv, but with only the text columns k and v.
            // A matching table name is not enough for the file to be adopted.
            makeDb({"CREATE TABLE kv (k TEXT, v TEXT)"});
        } else if (shape == "damaged") {
            {
                auto store = KvStore::open(path);
                // 400 values of 200 characters make about 80,000 characters, enough to spread the
                // data over many pages.
                for (int i = 0; i < 400; ++i)
                    store->put(QStringLiteral("key%1").arg(i), QString(200, QChar('a' + i % 26)));
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Makes sure that the entries have reached the main file and are not just in the
            // write-ahead log. Otherwise the damage below would hit a nearly empty file.
            QVERIFY(f.size() > 8192);
            // Page 1 past the file header: the schema's b-tree.
            f.seek(100);
            // Overwrites bytes 100 to 3999 and leaves the 100-byte file header whole. The file
            // still looks like SQLite from its start, and the damage shows only when the schema is
            // read.
            f.write(QByteArray(3900, '\xff'));
        } else if (shape == "empty") {
            QFile f(path);
            // Opening for writing is enough to create the file with zero bytes.
            QVERIFY(f.open(QIODevice::WriteOnly));
            expectReplaced = false;  // SQLite takes an empty file as an empty database
        }
        AppLog log;
        auto prefs = AppPrefs::open(&log, path);
        auto &store = prefs->store();
        if (!expectReplaced) {
            QCOMPARE(store.opened(), KvStore::Opened::Existing);
            QVERIFY(log.events().isEmpty());
            return;
        }
        // The old file must still exist under another name, and the replacement is reported with
        // exactly one log event.
        QCOMPARE(store.opened(), KvStore::Opened::Replaced);
        QVERIFY(QFile::exists(store.movedAsidePath()));
        QVERIFY(!store.movedAsidePath().isEmpty() && store.movedAsidePath() != path);
        QCOMPARE(log.events().size(), 1);
        QCOMPARE(log.events()[0].where, QStringLiteral("prefs"));
        // The new store starts empty (fresh install) and keeps what is written to it.
        QVERIFY(prefs->freshInstall());
        syncWait(prefs->setDeviceKey(QStringLiteral("dk")));
        prefs.reset();
        auto again = AppPrefs::open(nullptr, path);
        // Existing, not Replaced: the new file is accepted at the next start, so the move happens
        // once and the device key stays.
        QCOMPARE(again->store().opened(), KvStore::Opened::Existing);
        QCOMPARE(again->deviceKey(), QStringLiteral("dk"));
    }

    // Links and folders at the store's place are moved aside, never followed:
    // no foreign file is changed or adopted, no link target is created.
    void whatIsNoStoreOfOursIsMovedAside_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("link to a foreign file") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("folder") << "folder";
        QTest::newRow("journal is a link") << "journal";
    }
    void whatIsNoStoreOfOursIsMovedAside() {
        QFETCH(QString, shape);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        const QString foreign = dir.filePath(QStringLiteral("foreign.txt"));
        const QString target = dir.filePath(QStringLiteral("target.db"));
        {
            QFile f(foreign);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not yours");
        }
        // Read access for others makes the mode differ from the 0600 that a store file gets. If
        // the open followed the link and set its own mode, the comparison below would show it.
        QVERIFY(QFile::setPermissions(foreign, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        // Read back instead of reusing the flags above, because Qt also reports the rights of the
        // current user as separate bits.
        const auto foreignPerms = QFile::permissions(foreign);
        if (shape == "link") QVERIFY(QFile::link(foreign, path));
        // The target is never created here, so if it exists later, the open has followed the link.
        if (shape == "dangling") QVERIFY(QFile::link(target, path));
        // The folder has content, so it can't be removed as an empty one.
        if (shape == "folder") QVERIFY(QDir().mkpath(path + "/inside"));
        if (shape == "journal") {
            // The temporary AppPrefs lives until the end of this statement, so the store is
            // created, written and closed again before the journal is swapped.
            syncWait(AppPrefs::open(nullptr, path)->setDeviceKey(QStringLiteral("kept")));
            // Frees the name, since QFile::link() does not replace an existing file.
            QFile::remove(path + "-wal");
            QVERIFY(QFile::link(foreign, path + "-wal"));
        }

        AppLog log;
        auto prefs = AppPrefs::open(&log, path);
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QFile::permissions(foreign), foreignPerms);
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("not yours"));
        if (shape == "journal") {
            // Only the journal's place was taken by a link. The main file is a store of ours, so
            // it is kept along with its device key.
            QCOMPARE(prefs->store().opened(), KvStore::Opened::Existing);
            QCOMPARE(prefs->deviceKey(), QStringLiteral("kept"));
        } else {
            QCOMPARE(prefs->store().opened(), KvStore::Opened::Replaced);
            // A dangling link counts as a symbolic link too, so the first test covers both link
            // shapes and the second covers the folder.
            QVERIFY(QFileInfo(prefs->store().movedAsidePath()).isSymLink() ||
                    QFileInfo(prefs->store().movedAsidePath()).isDir());
            QCOMPARE(log.events().size(), 1);
        }
        syncWait(prefs->setDeviceKey(QStringLiteral("dk")));
        prefs.reset();
        QCOMPARE(AppPrefs::open(nullptr, path)->deviceKey(), QStringLiteral("dk"));
        // Masks out the read bits of group and others and expects none of them to be set.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void unopenableLocationKeepsWorkingInMemory() {
        QTemporaryDir dir;
        // A regular file takes the place where the store's parent folder would have to be.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AppLog log;
        // A path below a regular file can never be created.
        auto prefs = AppPrefs::open(&log, dir.filePath(QStringLiteral("file/prefs.sqlite")));
        QCOMPARE(prefs->store().opened(), KvStore::Opened::MemoryOnly);
        QCOMPARE(log.events().size(), 1);
        bool failed = false;
        try {
            // The failed write surfaces as a KvStoreError when the result is awaited. Opening
            // itself does not throw and leaves one log event.
            syncWait(prefs->setParentalPin(QStringLiteral("1234")));
        } catch (const KvStoreError &) {
            failed = true;
        }
        QVERIFY(failed);                                       // the caller learns it was not kept ...
        QCOMPARE(prefs->parentalPin(), QStringLiteral("1234"));  // ... and this run still sees it
    }

    void twoRecordsInQuickSuccessionAreBothKept() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        {
            auto prefs = AppPrefs::open(nullptr, path);
            prefs->setListKey(QStringLiteral("aaaaaaaaaaaaaaaa"));
            // Same turn of the loop, nothing awaited in between.
            auto a = prefs->saveHistory(WatchEntry{"movie", "m1", {}, "One", {}, {}, 1000, 100000, 0});
            auto b = prefs->saveHistory(WatchEntry{"movie", "m2", {}, "Two", {}, {}, 1000, 100000, 0});
            auto c = prefs->toggleFavorite(QStringLiteral("live"), QStringLiteral("7"));
            auto d = prefs->addRecentLive(QStringLiteral("7"));
            syncWait(std::move(a));
            syncWait(std::move(b));
            // The toggle gives true when the item has become a favorite, as the list after the
            // reopen confirms.
            QVERIFY(syncWait(std::move(c)));
            syncWait(std::move(d));
        }
        auto prefs = AppPrefs::open(nullptr, path);
        prefs->setListKey(QStringLiteral("aaaaaaaaaaaaaaaa"));
        const auto h = prefs->history();
        QCOMPARE(h.size(), 2);
        // The history is newest first, so m2, saved second, comes before m1.
        QCOMPARE(h[0].id, QStringLiteral("m2"));
        QCOMPARE(h[1].id, QStringLiteral("m1"));
        QCOMPARE(prefs->favorites(QStringLiteral("live")), QStringList{"7"});
        QCOMPARE(prefs->recentsLive(), QStringList{"7"});
    }

    void killedMidBurstKeepsEveryReturnedWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        QProcess child;
        // Keeps the child's error output apart, so warnings can't mix with the numbers.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWriterFlag), path});
        QVERIFY(child.waitForStarted(10000));
        QByteArray out;
        // Counts line ends, so a number that has only partly arrived is not counted yet.
        auto reported = [&] { return out.count('\n'); };
        QElapsedTimer limit;
        limit.start();
        // Waits for 600 complete rounds, so the kill meets a store that is well under way. The
        // limit of 60 seconds keeps a stuck child from hanging the test.
        while (reported() < 600 && limit.elapsed() < 60000) {
            child.waitForReadyRead(1000);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(reported() >= 600, "the writer did not get going");
        child.kill();  // SIGKILL, in the middle of the burst
        QVERIFY(child.waitForFinished(10000));
        // Picks up numbers that were still in the pipe at the kill. Their writes had returned as
        // well, so they belong to the promise being checked.
        out += child.readAllStandardOutput();
        // Proves that the child was ended by the kill and did not stop by itself, in which case
        // its store might have been closed in order.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        int last = -1;
        for (const QByteArray &line : out.split('\n'))
            if (!line.isEmpty()) last = line.toInt();
        // Numbers start at 0, so 600 lines end at 599 or later.
        QVERIFY(last >= 599);

        AppLog log;
        auto prefs = AppPrefs::open(&log, path);
        // The file left by the kill must open as it is: neither moved aside nor reported in the
        // log.
        QCOMPARE(prefs->store().opened(), KvStore::Opened::Existing);
        QVERIFY(log.events().isEmpty());
        prefs->setListKey(QStringLiteral("0123456789abcdef"));
        // Goes up to the last reported round. Writes after it may or may not have been kept, and
        // nothing is asked of them. For i = 599 the mark is s0, e599 with position 60599.
        for (int i = 0; i <= last; ++i) {
            QCOMPARE(prefs->store().text(QStringLiteral("burst_%1").arg(i)), QStringLiteral("value %1").arg(i));
            const auto mark = prefs->episodeMark(QStringLiteral("s%1").arg(i / 1000), QStringLiteral("e%1").arg(i));
            QVERIFY2(mark.has_value(), qPrintable(QStringLiteral("mark %1 lost").arg(i)));
            QCOMPARE(mark->posMs, 60000 + i);
        }
    }
};

int main(int argc, char **argv) {
    // The child mode is caught before Qt Test sees the arguments, because it would not know the
    // flag. Other calls fall through to qExec() with their arguments unchanged.
    if (argc == 3 && qstrcmp(argv[1], kWriterFlag) == 0) {
        QCoreApplication app(argc, argv);
        return runBurstWriter(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestPrefsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_prefs_store.moc"
