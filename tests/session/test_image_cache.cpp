#include "base/clock.h"
#include "session/image_cache.h"
#include "support/gui_rig.h"
#include "support/http_server.h"
#include "support/sync_wait.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <functional>

namespace {

QByteArray pngOf(QSize size, QColor color = Qt::red) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return gui::pngBytes(image);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void setModified(const QString &path, const QDateTime &when) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Lets writes and deletions that nobody awaits reach the disk.
void settleFiles() { QThreadPool::globalInstance()->waitForDone(); }

bool spinUntil(const std::function<bool()> &ready, int realMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > realMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Image server: a table of replies by path; anything else is 404.
struct ImageHost {
    ImageHost() {
        if (!server.start()) qFatal("image host did not start");
        server.setHandler([this](const ServedRequest &req) {
            if (replies.contains(req.path)) return replies.value(req.path);
            return ServedReply::text("missing", 404);
        });
    }
    QString url(const QString &path) const { return server.baseUrl() + path; }
    int asked(const QString &path) const {
        int n = 0;
        for (const auto &r : server.requests()) n += r.path == path;
        return n;
    }
    void serve(const QString &path, const QByteArray &bytes) {
        replies[path] = ServedReply::text(bytes, 200, "image/png");
    }
    LoopbackHttpServer server;
    QHash<QString, ServedReply> replies;
};

DiskNetworkImage::Loaded load(const QString &address, QSize size = {}) {
    return syncWait(DiskNetworkImage(address).load(DiskNetworkImage::decoder(size)));
}

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// `count` files of `size` bytes that take no room (sparse), modified a minute apart, oldest first.
void fillFolder(const QString &folder, int count, qint64 size) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
        QVERIFY(f.setFileTime(start.addSecs(60 * i), QFileDevice::FileModificationTime));
    }
}

} // namespace

class TestImageCache : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QString m_art;
    ImageHost *m_host = nullptr;

    void turnOn() {
        syncWait(DiskImageCache::init(m_art));
        QVERIFY(DiskImageCache::isOn());
    }

private slots:
    void init() {
        DiskImageCache::resetForTests();
        m_art = m_tmp.path() + QStringLiteral("/cache%1/art").arg(QRandomGenerator::global()->generate());
        m_host = new ImageHost();
    }
    void cleanup() {
        settleFiles();
        delete m_host;
        m_host = nullptr;
        DiskImageCache::resetForTests();
    }

    void fileNamesAreTheSha1OfTheAddress() {
        turnOn();
        // Made with `printf %s ADDRESS | sha1sum`.
        QCOMPARE(DiskImageCache::digestOf("http://img.example.com/posters/42.jpg"),
                 "caed9ea390c85b8f492b63e13dc5468b43cf04de");
        QCOMPARE(DiskImageCache::fileFor("http://img.example.com/posters/42.jpg"),
                 QDir::cleanPath(m_art) + "/caed9ea390c85b8f492b63e13dc5468b43cf04de");
        // Addresses that differ only above the low byte of a character stay apart.
        QVERIFY(DiskImageCache::digestOf(QString::fromUtf8("http://x/\u0163.jpg")) !=
                DiskImageCache::digestOf("http://x/c.jpg"));
    }

    void sourcesAreEqualByAddress() {
        const QString address = "http://u:secret@img.example.com/p/42.jpg";
        const DiskNetworkImage a(address), b(address), c("http://img.example.com/p/43.jpg");
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(qHash(a), qHash(address));
        QVERIFY(!(a == c));
        QCOMPARE(a.obtainKey(), a);
        QCOMPARE(a.toString(), QStringLiteral("DiskNetworkImage(%1 chars)").arg(address.size()));
        QVERIFY(!a.toString().contains("secret"));
        QCOMPARE(a.url(), b.url());
        QVERIFY(a.url() != c.url());
        QVERIFY(!a.url().toString().contains("secret"));
        QCOMPARE(a.url().scheme(), "image");
        QCOMPARE(a.url().host(), "art");
        const QString id = a.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        QCOMPARE(DiskNetworkImage::fromProviderId(id), std::optional<DiskNetworkImage>(a));
        QVERIFY(!DiskNetworkImage::fromProviderId("not base64!"));
        QVERIFY(!DiskNetworkImage::fromProviderId(""));
    }

    void sourceFollowsTheCache() {
        const QString address = m_host->url("/p.png");
        QCOMPARE(diskOrNetworkImage(address), QUrl(address));  // off: the plain network image
        turnOn();
        QCOMPARE(diskOrNetworkImage(address), DiskNetworkImage(address).url());
    }

    void initCreatesTheFolderOrStaysOff() {
        turnOn();
        QVERIFY(QFileInfo(m_art).isDir());
        QCOMPARE(DiskImageCache::folder(), QDir::cleanPath(m_art));

        DiskImageCache::resetForTests();
        const QString blocker = m_tmp.path() + "/a-file";
        writeFile(blocker, "x");
        syncWait(DiskImageCache::init(blocker + "/art"));
        QVERIFY(!DiskImageCache::isOn());
        syncWait(DiskImageCache::init(m_art));  // off for good in this run
        QVERIFY(!DiskImageCache::isOn());
        QCOMPARE(syncWait(DiskImageCache::trim()), 0);

        DiskImageCache::resetForTests();
        syncWait(DiskImageCache::init(QString()));
        QVERIFY(!DiskImageCache::isOn());
    }

    void missDownloadsAndKeepsAHitFromDisk() {
        turnOn();
        const QString address = m_host->url("/poster.png");
        const QByteArray png = pngOf({40, 60});
        m_host->serve("/poster.png", png);

        const DiskNetworkImage::Loaded first = load(address);
        QVERIFY(first.ok());
        QCOMPARE(first.image.size(), QSize(40, 60));
        settleFiles();
        const QString file = DiskImageCache::fileFor(address);
        QCOMPARE(readFile(file), png);
        QCOMPARE(filesIn(m_art), QStringList{QFileInfo(file).fileName()});  // no temporary file left

        const QDateTime old = QDateTime::fromMSecsSinceEpoch(1600000000000);
        setModified(file, old);
        m_host->replies.clear();  // the network would fail now
        const DiskNetworkImage::Loaded second = load(address, QSize(20, 0));
        QVERIFY(second.ok());
        QCOMPARE(second.image.size(), QSize(20, 30));
        QCOMPARE(m_host->asked("/poster.png"), 1);
        settleFiles();
        QVERIFY(QFileInfo(file).lastModified() > old.addDays(1));  // used now: last in the trim order
    }

    void failedDownloadLeavesNoFile() {
        turnOn();
        const QString address = m_host->url("/gone.png");
        const DiskNetworkImage::Loaded failed = load(address);
        QVERIFY(!failed.ok());
        QCOMPARE(failed.status, 404);
        QVERIFY(failed.error.contains("404"));
        QVERIFY(!failed.error.contains("/gone.png"));
        settleFiles();
        QVERIFY(filesIn(m_art).isEmpty());
        QVERIFY(!load(address).ok());
        QCOMPARE(m_host->asked("/gone.png"), 2);  // a failure is not remembered
    }

    void badFilesAreMissesAndReplaced_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("failedLoads");
        QTest::newRow("empty file") << QByteArray() << 0;
        QTest::newRow("truncated image") << pngOf({40, 60}).left(30) << 1;
        QTest::newRow("not an image") << QByteArray("<html>error</html>") << 1;
    }
    void badFilesAreMissesAndReplaced() {
        QFETCH(QByteArray, stored);
        QFETCH(int, failedLoads);
        turnOn();
        const QString address = m_host->url("/logo.png");
        const QByteArray png = pngOf({16, 16}, Qt::blue);
        m_host->serve("/logo.png", png);
        const QString file = DiskImageCache::fileFor(address);
        writeFile(file, stored);

        // A stored file that does not decode fails this load and is deleted.
        for (int i = 0; i < failedLoads; ++i) {
            QVERIFY(!load(address).ok());
            settleFiles();
            QVERIFY(!QFileInfo::exists(file));
        }
        const DiskNetworkImage::Loaded loaded = load(address);
        QVERIFY(loaded.ok());
        QCOMPARE(m_host->asked("/logo.png"), 1);
        settleFiles();
        QCOMPARE(readFile(file), png);
    }

    void downloadThatIsNoImageIsNotKept() {
        turnOn();
        const QString address = m_host->url("/fake.png");
        m_host->serve("/fake.png", "definitely not a picture");
        QVERIFY(!load(address).ok());
        settleFiles();
        QVERIFY(filesIn(m_art).isEmpty());
    }

    void onlyWebAddressesAreFetched() {
        turnOn();
        const QString local = m_tmp.path() + "/secret.png";
        writeFile(local, pngOf({8, 8}));
        QVERIFY(!load(QUrl::fromLocalFile(local).toString()).ok());
        QVERIFY(!load("not an address").ok());
    }

    void silentServerTimesOut() {
        FakeClockGuard clock;
        turnOn();
        ServedReply hang = ServedReply::text(pngOf({8, 8}), 200, "image/png");
        hang.hang = true;
        m_host->replies["/slow.png"] = hang;
        bool done = false;
        DiskNetworkImage::Loaded out;
        auto run = [](QString address, DiskNetworkImage::Loaded *out, bool *done) -> QCoro::Task<> {
            *out = co_await DiskNetworkImage(address).load(DiskNetworkImage::decoder({}));
            *done = true;
        };
        run(m_host->url("/slow.png"), &out, &done);
        QVERIFY(spinUntil([&] { return m_host->asked("/slow.png") == 1; }));
        clock.clock.advance(59999);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.clock.advance(1);
        QVERIFY(spinUntil([&] { return done; }));
        QVERIFY(!out.ok());
        QVERIFY(out.error.contains("timed out"));
    }

    void trimDeletesTheLeastRecentlyUsed() {
        turnOn();
        const qint64 kib100 = 100 * 1024;
        fillFolder(m_art, 2150, kib100);  // about 210 MiB
        QDir().mkpath(m_art + "/sub");    // folders are neither counted nor deleted
        QCOMPARE(syncWait(DiskImageCache::trim()), 717);
        const QStringList left = filesIn(m_art);
        QCOMPARE(left.size(), 1433);
        QCOMPARE(left.first(), "f00717");  // the 717 oldest went
        QVERIFY(left.size() * kib100 <= DiskImageCache::keepBytes);
        QVERIFY(QFileInfo(m_art + "/sub").isDir());
    }

    void trimLeavesAFolderAtTheLimit() {
        QTemporaryDir dir;
        fillFolder(dir.path(), 2048, 100 * 1024);  // exactly 200 MiB
        QCOMPARE(DiskImageCache::trimFolder(dir.path(), DiskImageCache::maxBytes, DiskImageCache::keepBytes), 0);
        QCOMPARE(filesIn(dir.path()).size(), 2048);
        QCOMPARE(DiskImageCache::trimFolder(dir.path() + "/missing", 1, 0), 0);
    }

    void viewsLoadThroughTheProvider() {
        turnOn();
        m_host->serve("/wide.png", pngOf({400, 200}));
        QQmlEngine engine;
        installDiskImageProvider(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { asynchronous: true; sourceSize.width: 100 }", QUrl());
        std::unique_ptr<QObject> first(component.create());
        std::unique_ptr<QObject> second(component.create());
        std::unique_ptr<QObject> broken(component.create());
        QVERIFY(first && second && broken);
        const QUrl source = diskOrNetworkImage(m_host->url("/wide.png"));
        first->setProperty("source", source);
        QVERIFY(spinUntil([&] { return first->property("status").toInt() != 2; }));  // not Loading
        QCOMPARE(first->property("status").toInt(), 1);                              // Ready
        QCOMPARE(first->property("implicitWidth").toReal(), 100.0);
        QCOMPARE(first->property("implicitHeight").toReal(), 50.0);

        second->setProperty("source", source);
        QVERIFY(spinUntil([&] { return second->property("status").toInt() != 2; }));
        QCOMPARE(second->property("status").toInt(), 1);
        QCOMPARE(m_host->asked("/wide.png"), 1);

        broken->setProperty("source", diskOrNetworkImage(m_host->url("/none.png")));
        QVERIFY(spinUntil([&] { return broken->property("status").toInt() != 2; }));
        QCOMPARE(broken->property("status").toInt(), 3);  // Error

        // The toolkit keeps no failed image: another view of the address asks again.
        std::unique_ptr<QObject> again(component.create());
        again->setProperty("source", diskOrNetworkImage(m_host->url("/none.png")));
        QVERIFY(spinUntil([&] { return again->property("status").toInt() != 2; }));
        QCOMPARE(again->property("status").toInt(), 3);
        QCOMPARE(m_host->asked("/none.png"), 2);
    }
};

QTEST_MAIN(TestImageCache)
#include "test_image_cache.moc"
