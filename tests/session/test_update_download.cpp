/*
 * Downloads an update file from local TLS servers and checks what ends up on disk, what was
 * requested and which progress was reported. A Rig joins the servers, one shared in-memory file
 * and the downloader; a test may first place a partial or finished file or set a fault, then runs
 * the download and reads the recorded requests. Faults must be set before the download starts, and
 * the folder must exist before a test writes into it. Tests of the time limits start the download
 * without waiting for it, so that they can move the fake clock in between. The last tests check
 * file names, source order and range headers through direct calls.
 */
#include "base/clock.h"
#include "session/update_download.h"
#include "support/panel_peer.h"
#include "support/sync_wait.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Byte i is (i * 31 + seed) mod 256, so with 'q' (113) the content starts 113, 144, 175. Two seeds
// give files of equal length that differ at each position, which is what the tests of wrong
// content need.
QByteArray blobOf(int size, char seed = 'q') {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 31 + seed) & 0xff);
    return b;
}

QString sha256Of(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A file that can't be opened reads as empty, so comparing it with the blob fails the test in the
// normal way.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing creates the file but not its folder, so callers run mkpath() first. A failed
// QVERIFY leaves this helper and marks the test as failed, but the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Serves one file the way a plain web server does: a range only when
// "If-Range" names the file's current entity tag. `fault` may answer instead.
struct FileHost {
    QByteArray blob;
    QByteArray etag;
    // Gets the request and its number, counted from 1. Returning nullopt lets the normal answer
    // through, so a fault can hit just the first request or just one path.
    std::function<std::optional<ServedReply>(const ServedRequest &, int n)> fault;
    QList<ServedRequest> seen;

    ServedReply serve(const ServedRequest &req) {
        // Recorded before the fault is asked, so `n` includes the current request and answers made
        // by a fault are counted too.
        seen.append(req);
        if (fault)
            if (auto r = fault(req, int(seen.size()))) return *r;
        const QByteArray range = req.header("range");
        // A tag that doesn't match falls through to the whole file with status 200; the client
        // then has to notice that its range was not honoured.
        if (range.startsWith("bytes=") && req.header("if-range") == etag) {
            // In "bytes=1000-" the dash is at index 10, so mid(6, 4) yields 1000. An end position
            // after the dash is ignored.
            const qint64 start = range.mid(6, range.indexOf('-') - 6).toLongLong();
            if (start >= blob.size()) return ServedReply::text("", 416);
            ServedReply r = ServedReply::text(blob.mid(start), 206, "application/octet-stream");
            // The last position is inclusive: from byte 1000 of 200000 the header reads "bytes
            // 1000-199999/200000".
            r.withHeader("Content-Range",
                         "bytes " + QByteArray::number(start) + "-" + QByteArray::number(blob.size() - 1) + "/" +
                             QByteArray::number(blob.size()));
            return r;
        }
        return ServedReply::text(blob, 200, "application/octet-stream");
    }
};

// Each base hands out the same file through the same host, so `seen` collects the requests of all
// of them in order; ask peer.server(i) to tell them apart. The handlers capture `this`, so a Rig
// has to stay where it was built.
struct Rig {
    explicit Rig(int bases = 1, int size = 200000) {
        host.blob = blobOf(size);
        // The tag is the file's SHA-256 in quotes. The downloader can build the same tag from the
        // offer, which lets it send If-Range for a partial file without having seen an earlier
        // answer.
        host.etag = '"' + sha256Of(host.blob).toLatin1() + '"';
        for (int i = 0; i < bases; ++i) {
            const int b = peer.addBase(true);
            if (b < 0) qFatal("panel peer did not start over TLS");
            peer.serveFiles(b, [this](const ServedRequest &req) { return host.serve(req); });
        }
        // The folder doesn't exist yet, so a fresh download also shows that the downloader creates
        // it.
        downloader = std::make_unique<UpdateDownloader>(dir.path() + "/support/updates");
        // Makes the downloader accept the peer's own certificate; with the default configuration
        // the connection is refused.
        downloader->setSslConfiguration(peer.clientSsl());
    }
    QString origin(int base = 0) { return peer.server(base).baseUrl(); }
    // The peer's bases carry a path, while an offer's path is appended directly to an origin, so
    // the path is cut off here.
    QStringList origins() {
        QStringList out;
        for (const QString &b : peer.bases()) out << QUrl(b).adjusted(QUrl::RemovePath).toString();
        return out;
    }
    // The url is left empty, so the sources are the origins alone. Tests that need one more source
    // in front set it themselves. Digest and size are taken from the blob at the time of the call.
    AppUpdate offer() {
        AppUpdate u;
        u.version = "1.2.0";
        u.path = "/files/quno-1.2.0.apk";
        u.sha256 = sha256Of(host.blob);
        u.size = host.blob.size();
        u.abi = "arm64-v8a";
        u.product = "quno";
        u.channel = "stable";
        return u;
    }
    std::optional<QString> download(const AppUpdate &u, const QStringList &from) {
        return syncWait(downloader->download(u, from, [this](double f) { progress << f; }));
    }
    std::optional<QString> download() { return download(offer(), origins()); }
    QString partial() { return downloader->partialFile(offer()); }
    QString finished() { return downloader->finishedFile(offer()); }

    PanelPeer peer;
    FileHost host;
    QTemporaryDir dir;
    // Declared after the peer, the host and the folder, so it is destroyed before them and can't
    // outlive what it works with.
    std::unique_ptr<UpdateDownloader> downloader;
    QList<double> progress;
};

// Runs a flow while the test moves the fake clock; the flow's network runs for real.
struct Running {
    std::optional<QString> result;
    bool done = false;
};
// The task and the shared result are taken by value and so live in the coroutine itself. A test
// that returns early on a failed check therefore leaves no dangling reference to the result.
QCoro::Task<> driveInto(QCoro::Task<std::optional<QString>> task, std::shared_ptr<Running> out) {
    out->result = co_await std::move(task);
    // Set after the result, so whoever sees `done` can read `result`.
    out->done = true;
}
// The limit is measured in real time, since the fake clock stands still while the network works.
// It returns false on running out, which makes the caller's QVERIFY fail instead of hanging.
bool spinUntil(const std::function<bool()> &ready, int realMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > realMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace

class TestUpdateDownload : public QObject {
    Q_OBJECT
private slots:
    // The whole normal path: one request without a range, the content checked, the partial file
    // gone and the final name made of version, processor type and extension.
    void freshDownloadIsVerifiedAndNamed() {
        Rig r;
        const std::optional<QString> file = r.download();
        QVERIFY(file);
        QCOMPARE(*file, r.dir.path() + "/support/updates/1.2.0-arm64-v8a.apk");
        QCOMPARE(readFile(*file), r.host.blob);
        QVERIFY(!QFileInfo::exists(r.partial()));
        QCOMPARE(r.host.seen.size(), 1);
        QCOMPARE(r.host.seen[0].path, "/files/quno-1.2.0.apk");
        QVERIFY(r.host.seen[0].header("range").isEmpty());
        // Compression on the way would make byte offsets and the received size disagree with the
        // offer, and resuming depends on both.
        QCOMPARE(r.host.seen[0].header("accept-encoding"), QByteArray("identity"));
        QVERIFY(!r.progress.isEmpty());
        QCOMPARE(r.progress.last(), 1.0);
        // Progress may repeat a value but not fall, and it starts above 0 because it is reported
        // after bytes have arrived.
        QVERIFY(std::is_sorted(r.progress.begin(), r.progress.end()));
        QVERIFY(r.progress.first() > 0.0);
    }

    void verifiedFileIsReturnedWithoutARequest() {
        Rig r;
        QDir().mkpath(r.downloader->folder());
        writeFile(r.finished(), r.host.blob);
        QCOMPARE(r.download(), std::optional<QString>(r.finished()));
        QVERIFY(r.host.seen.isEmpty());
        // A file that is already there is still reported as complete, once, so a progress display
        // reaches its end.
        QCOMPARE(r.progress, QList<double>{1.0});
    }

    void changedFinishedFileIsFetchedAgain() {
        Rig r;
        QDir().mkpath(r.downloader->folder());
        QByteArray changed = r.host.blob;
        // One flipped bit keeps the size unchanged, so only the digest can tell that the finished
        // file is not the one on offer.
        changed[10] = char(changed[10] ^ 1);
        writeFile(r.finished(), changed);
        QCOMPARE(r.download(), std::optional<QString>(r.finished()));
        QCOMPARE(readFile(r.finished()), r.host.blob);
        QCOMPARE(r.host.seen.size(), 1);
    }

    void partialFileResumesWithARange() {
        Rig r;
        QDir().mkpath(r.downloader->folder());
        writeFile(r.partial(), r.host.blob.left(1000));
        QVERIFY(r.download());
        QCOMPARE(r.host.seen.size(), 1);
        QCOMPARE(r.host.seen[0].header("range"), QByteArray("bytes=1000-"));
        QCOMPARE(r.host.seen[0].header("if-range"), r.host.etag);
        QCOMPARE(readFile(r.finished()), r.host.blob);
        // The 1000 bytes already on disk count: 1000 / 200000 = 0.005, and the first report lies
        // above that.
        QVERIFY(r.progress.first() > 1000.0 / r.host.blob.size());
    }

    void changedServerFileRewritesFromTheStart() {
        Rig r;
        QDir().mkpath(r.downloader->folder());
        // The 5000 old bytes must be dropped when the 200 arrives. Adding the full answer behind
        // them would give 205000 bytes and a wrong digest.
        writeFile(r.partial(), blobOf(5000, 'x'));  // the start of an older file
        r.host.etag = "\"another\"";               // the server no longer has that one: 200
        QVERIFY(r.download());
        QCOMPARE(r.host.seen.size(), 1);
        QCOMPARE(readFile(r.finished()), r.host.blob);
    }

    void unusableRangeRestartsOnce_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("416") << 416 << QByteArray();
        // The server claims to send from byte 0 although byte 1000 was asked for. Appended to the
        // partial file, the data would be shifted, so the answer is as useless as a 416.
        QTest::newRow("206 from another byte") << 206 << QByteArray("bytes 0-199999/200000");
    }
    void unusableRangeRestartsOnce() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        Rig r;
        QDir().mkpath(r.downloader->folder());
        writeFile(r.partial(), r.host.blob.left(1000));
        r.host.fault = [&](const ServedRequest &req, int) -> std::optional<ServedReply> {
            // Just the request with a range gets the bad answer. The fresh one that follows is
            // served normally, which shows that the restart drops the range and uses the same
            // source.
            if (req.header("range").isEmpty()) return std::nullopt;
            ServedReply reply = ServedReply::text(status == 206 ? r.host.blob : QByteArray(), status);
            if (!contentRange.isEmpty()) reply.withHeader("Content-Range", contentRange);
            return reply;
        };
        QVERIFY(r.download());
        QCOMPARE(r.host.seen.size(), 2);
        QCOMPARE(r.host.seen[0].header("range"), QByteArray("bytes=1000-"));
        QVERIFY(r.host.seen[1].header("range").isEmpty());
        QCOMPARE(readFile(r.finished()), r.host.blob);
    }

    void restartIsTriedOnlyOnce() {
        Rig r;
        QDir().mkpath(r.downloader->folder());
        writeFile(r.partial(), r.host.blob.left(1000));
        // This fault refuses the fresh try as well, so the number of requests shows where the
        // restarting ends.
        r.host.fault = [](const ServedRequest &, int) -> std::optional<ServedReply> {
            return ServedReply::text("", 416);
        };
        QVERIFY(!r.download());
        QCOMPARE(r.host.seen.size(), 2);  // one source: the range, then one fresh try
        QVERIFY(!QFileInfo::exists(r.finished()));
    }

    void oneByteTooManyDeletesThePartialFile() {
        Rig r;
        r.host.fault = [&](const ServedRequest &, int) -> std::optional<ServedReply> {
            // One byte more than the offer's size. That ends the whole download, not just this
            // source, and leaves nothing to resume from.
            return ServedReply::text(r.host.blob + "!", 200, "application/octet-stream");
        };
        AppUpdate u = r.offer();
        u.url = r.origin() + "/mirror/quno.apk";  // a second source that is never reached
        QVERIFY(!r.download(u, r.origins()));
        QCOMPARE(r.host.seen.size(), 1);
        QVERIFY(!QFileInfo::exists(r.partial()));
        QVERIFY(!QFileInfo::exists(r.finished()));
    }

    void wrongContentIsNeverHandedOut() {
        Rig r;
        r.host.fault = [&](const ServedRequest &, int) -> std::optional<ServedReply> {
            // The length is right and each byte is wrong, so the size check passes and the digest
            // has to catch it.
            return ServedReply::text(blobOf(r.host.blob.size(), 'z'), 200, "application/octet-stream");
        };
        QVERIFY(!r.download());
        QVERIFY(!QFileInfo::exists(r.partial()));
        QVERIFY(!QFileInfo::exists(r.finished()));
        // Looks at the whole folder, so a leftover under another name would be noticed too.
        QVERIFY(QDir(r.downloader->folder()).entryList(QDir::Files).isEmpty());
    }

    void shortBodiesMoveOnAndKeepThePartialFile() {
        Rig r(3);
        r.host.fault = [&](const ServedRequest &, int) -> std::optional<ServedReply> {
            ServedReply reply = ServedReply::text(r.host.blob, 200, "application/octet-stream");
            // The connection ends before the promised length. What did arrive is worth keeping,
            // unlike the content in the two tests above.
            reply.truncate = true;
            return reply;
        };
        AppUpdate u = r.offer();
        u.url = r.origin(0) + "/mirror/quno.apk";
        QVERIFY(!r.download(u, r.origins()));  // url, then the first two origins; the third is never asked
        QCOMPARE(r.host.seen.size(), 3);
        QCOMPARE(r.host.seen[0].path, "/mirror/quno.apk");
        // With the url in front, server 0 is asked twice and server 1 once; that makes three
        // attempts, and server 2 sees nothing.
        QCOMPARE(r.peer.server(2).requests().size(), 0);
        QVERIFY(QFileInfo::exists(r.downloader->partialFile(u)));
        QVERIFY(!QFileInfo::exists(r.downloader->finishedFile(u)));

        // A later download resumes what was kept.
        const qint64 kept = QFileInfo(r.downloader->partialFile(u)).size();
        QVERIFY(kept > 0 && kept < r.host.blob.size());
        r.host.fault = nullptr;
        // Cleared so that index 0 below is the first request of the second download.
        r.host.seen.clear();
        QVERIFY(r.download(u, r.origins()));
        QCOMPARE(r.host.seen[0].header("range"), "bytes=" + QByteArray::number(kept) + "-");
        QCOMPARE(readFile(r.downloader->finishedFile(u)), r.host.blob);
    }

    // The limit runs from the last data received: nothing happens at 29999 ms of silence, and at
    // 30000 the next source is tried.
    void stalledBodyGivesUpAfterTheIdleLimit() {
        // Stands before the Rig so that the fake clock is in place before the downloader is built
        // and outlives it.
        FakeClockGuard clock;
        Rig r;
        r.host.fault = [&](const ServedRequest &, int n) -> std::optional<ServedReply> {
            if (n > 1) return std::nullopt;
            ServedReply reply = ServedReply::text(r.host.blob, 200, "application/octet-stream");
            reply.hang = true;  // headers and half the body, then nothing
            return reply;
        };
        AppUpdate u = r.offer();
        u.url = r.origin() + "/mirror/quno.apk";
        auto out = std::make_shared<Running>();
        driveInto(r.downloader->download(u, r.origins(), [&](double f) { r.progress << f; }), out);
        // Waits until the first half (100000 of 200000 bytes) has been taken in. Moving the clock
        // sooner could let later data start the idle time again, and the exact limit would be
        // missed.
        QVERIFY(spinUntil([&] { return !r.progress.isEmpty() && r.progress.last() >= 0.49; }));
        clock.clock.advance(29999);
        QCoreApplication::processEvents();
        QCOMPARE(r.host.seen.size(), 1);
        clock.clock.advance(1);
        QVERIFY(spinUntil([&] { return out->done; }));
        QCOMPARE(out->result, std::optional<QString>(r.downloader->finishedFile(u)));
        QCOMPARE(r.host.seen.size(), 2);
        QVERIFY(!r.host.seen[1].header("range").isEmpty());  // the second source resumed the first's half
        QCOMPARE(readFile(*out->result), r.host.blob);
    }

    // Before any reply the limit is shorter, 20000 ms against the 30000 for a body that stops
    // midway.
    void silentSourceGivesUpAfterTheReplyLimit() {
        FakeClockGuard clock;
        Rig r;
        r.host.fault = [&](const ServedRequest &, int n) -> std::optional<ServedReply> {
            if (n > 1) return std::nullopt;
            ServedReply reply = ServedReply::text(r.host.blob, 200);
            // Ten minutes in real time, so the reply can't arrive during the test and the giving
            // up must come from the fake clock.
            reply.delayMs = 10 * 60 * 1000;
            return reply;
        };
        AppUpdate u = r.offer();
        u.url = r.origin() + "/mirror/quno.apk";
        auto out = std::make_shared<Running>();
        // The empty function stands for a caller that doesn't want progress.
        driveInto(r.downloader->download(u, r.origins(), {}), out);
        // The request must have reached the server first, so that the time moved below counts as
        // waiting for its reply.
        QVERIFY(spinUntil([&] { return r.host.seen.size() == 1; }));
        clock.clock.advance(19999);
        QCoreApplication::processEvents();
        QVERIFY(!out->done);
        QCOMPARE(r.host.seen.size(), 1);
        clock.clock.advance(1);
        QVERIFY(spinUntil([&] { return out->done; }));
        QVERIFY(out->result);
        QCOMPARE(r.host.seen.size(), 2);
    }

    void untrustedCertificateIsRefused() {
        Rig r;
        r.downloader->setSslConfiguration(QSslConfiguration::defaultConfiguration());
        QVERIFY(!r.download());
        // The connection fails in the TLS handshake, before an HTTP request could be sent.
        QVERIFY(r.host.seen.isEmpty());
        QVERIFY(!QFileInfo::exists(r.finished()));
    }

    // Both sources are on the same server and are told apart by path; the 404 on the first costs
    // one request and the download goes on with the second.
    void errorStatusesTryTheNextSource() {
        Rig r;
        r.host.fault = [](const ServedRequest &req, int) -> std::optional<ServedReply> {
            if (req.path == "/mirror/quno.apk") return ServedReply::text("gone", 404);
            return std::nullopt;
        };
        AppUpdate u = r.offer();
        u.url = r.origin() + "/mirror/quno.apk";
        QVERIFY(r.download(u, r.origins()));
        QCOMPARE(r.host.seen.size(), 2);
        QCOMPARE(r.host.seen[1].path, "/files/quno-1.2.0.apk");
    }

    void redirectsAreFollowedButNeverToPlainHttp() {
        Rig r;
        LoopbackHttpServer plain;
        QVERIFY(plain.start());
        // The plain server offers the right content, so a refusal can only be due to the missing
        // encryption.
        plain.setHandler([&](const ServedRequest &req) { return r.host.serve(req); });
        r.host.fault = [&](const ServedRequest &req, int) -> std::optional<ServedReply> {
            if (req.path == "/moved/quno.apk")
                return ServedReply::text("", 302).withHeader("Location", r.origin().toLatin1() + "/files/quno-1.2.0.apk");
            if (req.path == "/insecure/quno.apk")
                return ServedReply::text("", 302).withHeader("Location", plain.baseUrl().toLatin1() + "/files/q.apk");
            return std::nullopt;
        };
        AppUpdate u = r.offer();
        u.url = r.origin() + "/moved/quno.apk";
        // With no origins the url is the single source, and its two requests are the redirect and
        // its target.
        QVERIFY(r.download(u, {}));
        QCOMPARE(r.host.seen.size(), 2);
        QCOMPARE(readFile(r.downloader->finishedFile(u)), r.host.blob);

        // Without this the verified file would be returned straight away and the second redirect
        // never tried.
        QFile::remove(r.downloader->finishedFile(u));
        r.host.seen.clear();
        u.url = r.origin() + "/insecure/quno.apk";
        QVERIFY(!r.download(u, {}));
        QCOMPARE(r.host.seen.size(), 1);
        // The redirect is refused before a connection is made, so the plain server sees nothing.
        QVERIFY(plain.requests().isEmpty());
    }

    void cleanupKeepsOnlyTheVersionOnOffer() {
        QTemporaryDir dir;
        UpdateDownloader d(dir.path() + "/updates");
        QDir().mkpath(d.folder());
        // A kept name must begin with the version followed by a dash. "1.2.0.apk" lacks the dash
        // and "1.2.01-any.apk" merely starts with the same characters, so both go.
        for (const char *name : {"1.2.0-arm64.apk", "1.2.0-arm64.part", "1.1.0-any.apk", "1.2.0.apk", "1.2.01-any.apk"})
            writeFile(d.folder() + "/" + name, "x");
        QDir().mkpath(d.folder() + "/1.1.0-dir");
        syncWait(d.cleanup("1.2.0"));
        QStringList left = QDir(d.folder()).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, (QStringList{"1.2.0-arm64.apk", "1.2.0-arm64.part"}));
        QVERIFY(QFileInfo(d.folder() + "/1.1.0-dir").isDir());
        // An empty version means nothing is on offer, so even the files kept a moment ago are
        // removed. The folder itself and its subfolder are not touched before this.
        syncWait(d.cleanup(""));
        QVERIFY(QDir(d.folder()).entryList(QDir::Files).isEmpty());

        UpdateDownloader missing(dir.path() + "/none");
        syncWait(missing.cleanup("1.2.0"));  // no folder: nothing to do
        QVERIFY(!QFileInfo::exists(dir.path() + "/none"));
    }

    void fileNames_data() {
        QTest::addColumn<QString>("abi");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("abi kept whole") << "arm64-v8a_2" << "/f/q.apk" << "" << "1.2.0-arm64-v8a_2.apk";
        // Dots, slash and space are dropped and "x86" remains, so the processor type can't lead
        // out of the folder.
        QTest::newRow("abi loses slash and spaces") << "../x 86" << "/f/q.apk" << "" << "1.2.0-x86.apk";
        QTest::newRow("empty abi") << "" << "/f/q.apk" << "" << "1.2.0-any.apk";
        QTest::newRow("abi of only odd characters") << "/ ." << "/f/q.apk" << "" << "1.2.0-any.apk";
        QTest::newRow("capital DMG") << "" << "/f/Quno.DMG" << "" << "1.2.0-any.dmg";
        QTest::newRow("exe") << "" << "/f/setup.exe" << "" << "1.2.0-any.exe";
        QTest::newRow("other extension") << "" << "/f/q.zip" << "" << "1.2.0-any.apk";
        QTest::newRow("no extension") << "" << "/f/quno" << "" << "1.2.0-any.apk";
        // A name that is nothing but an extension counts as having none and falls back to .apk.
        QTest::newRow("dot only at the start") << "" << "/f/.dmg" << "" << "1.2.0-any.apk";
        QTest::newRow("dot in a folder") << "" << "/f.dmg/quno" << "" << "1.2.0-any.apk";
        // The ending comes from the url's path, so the ".exe" in the query has no effect.
        QTest::newRow("from the url's path") << "" << "" << "https://cdn.example.com/a/q.dmg?x=1.exe"
                                             << "1.2.0-any.dmg";
        QTest::newRow("path before url") << "" << "/f/q.exe" << "https://cdn.example.com/q.dmg" << "1.2.0-any.exe";
    }
    void fileNames() {
        QFETCH(QString, abi);
        QFETCH(QString, path);
        QFETCH(QString, url);
        QFETCH(QString, name);
        AppUpdate u;
        u.version = "1.2.0";
        u.abi = abi;
        u.path = path;
        u.url = url;
        QCOMPARE(UpdateDownloader::stem(u) + UpdateDownloader::ext(u), name);
        UpdateDownloader d("/tmp/updates");
        // The partial name leaves the extension out; stem and ".part" are enough to find it again.
        QCOMPARE(d.partialFile(u), "/tmp/updates/" + UpdateDownloader::stem(u) + ".part");
    }

    void sourcesInOrder() {
        AppUpdate u;
        u.url = "https://cdn.example.com/q.apk";
        u.path = "/files/q.apk";
        // Spaces and trailing slashes are removed before comparing, so the first and last entries
        // become the same source and appear once. Blank entries vanish, the http origin counts as
        // a different one, and the url stays in front.
        QCOMPARE(UpdateDownloader::sources(u, {" https://p1.example.com// ", "", "  ", "http://p1.example.com",
                                               "https://p1.example.com"}),
                 (QStringList{"https://cdn.example.com/q.apk", "https://p1.example.com/files/q.apk",
                              "http://p1.example.com/files/q.apk"}));
        u.path.clear();
        // An origin is of use only together with a path, so without one just the url is left.
        QCOMPARE(UpdateDownloader::sources(u, {"https://p1.example.com"}), QStringList{u.url});
        u.url.clear();
        QVERIFY(UpdateDownloader::sources(u, {"https://p1.example.com"}).isEmpty());
    }

    // The start is read only after "bytes" and at least one space or tab. A total of "*" does no
    // harm, since just the first number is needed.
    void rangeStarts_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<std::optional<qint64>>("start");
        QTest::newRow("usual") << QByteArray("bytes 1000-1999/2000") << std::optional<qint64>(1000);
        QTest::newRow("several spaces") << QByteArray("bytes \t 7-9/10") << std::optional<qint64>(7);
        QTest::newRow("unknown length") << QByteArray("bytes 0-9/*") << std::optional<qint64>(0);
        QTest::newRow("no space") << QByteArray("bytes1000-1999/2000") << std::optional<qint64>();
        // The form that goes with a 416 names no start, so there is no value, which is different
        // from a start of 0.
        QTest::newRow("unsatisfied") << QByteArray("bytes */2000") << std::optional<qint64>();
        QTest::newRow("absent") << QByteArray() << std::optional<qint64>();
    }
    void rangeStarts() {
        QFETCH(QByteArray, header);
        QFETCH(std::optional<qint64>, start);
        QCOMPARE(UpdateDownloader::rangeStart(header), start);
    }
};

QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "test_update_download.moc"
