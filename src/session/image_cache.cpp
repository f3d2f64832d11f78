/*
 * Turns an image address into a decoded image, from disk or the network, and hands it to Qt Quick
 * as an asynchronous response. The provider gets the address back out of an image URL, loadImage
 * creates the response and posts the work to the main loop, and load reads or downloads the bytes,
 * decodes them and stores new ones. Reading, decoding and writing run on pool threads. Folder,
 * client and factory sit in one state for the whole process, so init has to run before addresses
 * are turned into URLs; until then the cache counts as off and plain network addresses are given
 * out.
 */
#include "session/image_cache.h"
#include "base/background.h"
#include "base/clock.h"
#include "base/http.h"
#include "base/tasks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

struct CacheState {
    // Set by the first init whatever its result, so it is kept apart from the folder: a failed
    // init leaves the folder empty and is still not tried again.
    bool decided = false;
    QString folder;  // empty: off
    DiskImageCache::ClientFactory factory;
    QNetworkAccessManager *client = nullptr;
};

CacheState &state() {
    static CacheState s;
    return s;
}

// Microseconds since 1970 for temporary names, never the same twice in a process.
qint64 uniqueMicros(qint64 nowMs) {
    static std::atomic<qint64> last{0};
    qint64 want = nowMs * 1000;
    // On a failed exchange prev is reloaded with the current value and the next number is worked
    // out afresh. Two calls at millisecond 7 give 7000 and 7001; a clock set back goes on from the
    // last number.
    qint64 prev = last.load();
    for (;;) {
        const qint64 next = std::max(want, prev + 1);
        if (last.compare_exchange_weak(prev, next)) return next;
    }
}

// The file's bytes, or nothing for a miss; a hit marks the file as just used,
// which makes the trim's oldest-first order least recently used first.
QByteArray readHit(const QString &file, const QDateTime &now) {
    QFile f(file);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = f.readAll();
    // Part of a file is treated as a miss, not passed on as a short image.
    if (f.error() != QFileDevice::NoError) return {};
    // An empty file reads as a miss too, so its time is left alone and it ages towards the trim.
    if (!bytes.isEmpty()) f.setFileTime(now, QFileDevice::FileModificationTime);
    return bytes;
}

// Written whole under a temporary name, then moved over the final name; a
// reader never sees half a file. Failures leave at most a temporary file,
// which a later trim counts and removes.
void saveNow(const QString &file, const QByteArray &bytes, qint64 micros) {
    // Beside the final file, so the rename stays within one file system. The number keeps two
    // writes of the same address from sharing a temporary file.
    const QString temp = file + QLatin1Char('.') + QString::number(micros) + QStringLiteral(".tmp");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    bool ok = f.write(bytes) == bytes.size() && f.flush();
#ifdef Q_OS_UNIX
    // The data has to reach the disk before the rename does, or a power loss could leave the final
    // name on an incomplete file.
    ok = ok && ::fsync(f.handle()) == 0;
#endif
    // Closed before the move because Windows does not rename a file that is open this way.
    f.close();
    std::error_code ec;
    if (ok) std::filesystem::rename(temp.toStdString(), file.toStdString(), ec);
    if (!ok || ec) QFile::remove(temp);
}

std::optional<QImage> decodeNow(QByteArray bytes, QSize requested) {
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Read from the image's header, before any pixels are decoded. A format that does not tell its
    // size is decoded at full size.
    const QSize size = reader.size();
    if (size.isValid() && (requested.width() > 0 || requested.height() > 0)) {
        QSize target = size;
        if (requested.width() > 0 && requested.height() > 0) {
            // Fits inside both sides: 1000x500 asked for as 200x200 becomes 200x100.
            target = size.scaled(requested, Qt::KeepAspectRatio);
        } else if (requested.width() > 0) {
            // 1000x500 at width 200 gives height 100. A very flat image would round to nothing,
            // 3000x2 at width 100 giving 0.07, so the side is held at 1 or more.
            target = QSize(requested.width(), qMax(1, qRound(double(size.height()) * requested.width() / size.width())));
        } else {
            target = QSize(qMax(1, qRound(double(size.width()) * requested.height() / size.height())), requested.height());
        }
        // Never enlarged: the view scales a small image itself.
        if (target.width() < size.width() && target.height() <= size.height()) reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

// The job owns its bytes, so it does not depend on the caller's copy. An exception ends as no
// image, the same result as bytes that do not decode.
QCoro::Task<std::optional<QImage>> decodeTask(QByteArray bytes, QSize requested) {
    QFuture<std::optional<QImage>> job = QtConcurrent::run([bytes = std::move(bytes), requested]() {
        try {
            return decodeNow(bytes, requested);
        } catch (...) {
            return std::optional<QImage>();
        }
    });
    std::optional<QImage> out = co_await job;
    co_return out;
}

// Shared by a response on the toolkit's loader thread and its load on the main loop.
struct ResponseState {
    // Guards the fields below. The toolkit may destroy the response while its load still runs, so
    // both sides share this state and neither holds the other.
    QMutex mutex;
    QQuickImageResponse *response = nullptr;  // none once the toolkit dropped it
    QImage image;
    QString error;
};

// The toolkit's end of a load. Its destructor clears the pointer in the shared state, so a load
// that finishes later finds no response and signals nothing.
class DiskImageResponse final : public QQuickImageResponse {
public:
    explicit DiskImageResponse(std::shared_ptr<ResponseState> s) : m_state(std::move(s)) {
        // Needs no lock: the state is handed to the load only after the response has been built.
        m_state->response = this;
    }
    ~DiskImageResponse() override {
        QMutexLocker lock(&m_state->mutex);
        m_state->response = nullptr;
    }
    QQuickTextureFactory *textureFactory() const override {
        QMutexLocker lock(&m_state->mutex);
        return m_state->image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_state->image);
    }
    QString errorString() const override {
        QMutexLocker lock(&m_state->mutex);
        return m_state->error;
    }

private:
    std::shared_ptr<ResponseState> m_state;
};

// Posted to the response's own thread, so the toolkit has connected to it first.
void finishResponse(ResponseState &s, QImage image, QString error) {
    // Held until the signal is posted, so the destructor cannot run between the check and the
    // call. If the response dies after that, Qt drops the queued call with it.
    QMutexLocker lock(&s.mutex);
    s.image = std::move(image);
    s.error = std::move(error);
    if (QQuickImageResponse *r = s.response) {
        QMetaObject::invokeMethod(r, [r] { emit r->finished(); }, Qt::QueuedConnection);
    }
}

// Source and state are taken by value: they live in the coroutine's frame and outlast the caller
// across the suspension.
QCoro::Task<> respond(DiskNetworkImage source, QSize requested, std::shared_ptr<ResponseState> s) {
    DiskNetworkImage::Decode decode = DiskNetworkImage::decoder(requested);
    DiskNetworkImage::Loaded loaded = co_await source.load(decode);
    // A failure is not kept: the toolkit drops failed images from its memory
    // cache, so the next view of the address loads it again.
    finishResponse(*s, loaded.image, loaded.ok() ? QString() : loaded.error);
}

} // namespace

// ---- DiskImageCache

QCoro::Task<> DiskImageCache::init(QString folder) {
    CacheState &s = state();
    if (s.decided) co_return;
    s.decided = true;
    if (folder.isEmpty()) co_return;
    // mkpath also succeeds for a folder that is already there. cleanPath drops a trailing slash,
    // so fileFor can join with exactly one.
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) s.folder = QDir::cleanPath(folder);
}

QCoro::Task<int> DiskImageCache::trim() {
    if (!isOn()) co_return 0;
    int deleted = 0;
    try {
        // The folder is copied here, so the background job does not read the shared state.
        auto job = [folder = state().folder] { return trimFolder(folder, maxBytes, keepBytes); };
        deleted = co_await runInBackground(std::move(job));
    } catch (...) {
        deleted = 0;
    }
    co_return deleted;
}

bool DiskImageCache::isOn() { return !state().folder.isEmpty(); }
QString DiskImageCache::folder() { return state().folder; }

// Hashing keeps the slashes and query characters of an address out of the file name.
QString DiskImageCache::digestOf(const QString &address) {
    return QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString DiskImageCache::fileFor(const QString &address) { return state().folder + QLatin1Char('/') + digestOf(address); }

QNetworkAccessManager &DiskImageCache::client() {
    CacheState &s = state();
    if (!s.client) {
        // A missing factory, or one that returns null, falls back to a plain manager. One that
        // already has a parent stays with that parent.
        s.client = s.factory ? s.factory() : nullptr;
        if (!s.client) s.client = new QNetworkAccessManager();
        // Kept for the process; it goes with the application object.
        if (!s.client->parent()) s.client->setParent(QCoreApplication::instance());
    }
    return *s.client;
}

// Counts only before the first call of client(), which keeps the manager it made.
void DiskImageCache::setClientFactory(ClientFactory factory) { state().factory = std::move(factory); }

// Nothing is deleted up to max, and a trim then goes down to keep, so a folder near the limit is
// not trimmed again at once. With max 100, keep 70 and files of 40, 40 and 30, oldest first, the
// total of 110 drops to 70 after one deletion and the result is 1.
int DiskImageCache::trimFolder(const QString &folder, qint64 max, qint64 keep) {
    try {
        struct Entry {
            QString path;
            qint64 size;
            qint64 modified;
        };
        const QDir dir(folder);
        // An empty path has to stop here, as QDir would take it for the current directory.
        if (folder.isEmpty() || !dir.exists()) return 0;
        std::vector<Entry> files;
        qint64 total = 0;
        const QFileInfoList infos =
            dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &info : infos) {
            // Links are neither counted nor removed.
            if (info.isSymLink() || !info.isFile()) continue;
            files.push_back({info.filePath(), info.size(), info.lastModified().toMSecsSinceEpoch()});
            total += info.size();
        }
        if (total <= max) return 0;
        std::stable_sort(files.begin(), files.end(),
                         [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
        int deleted = 0;
        for (const Entry &e : files) {
            if (total <= keep) break;
            // A file that cannot be removed stays in the total, so the loop makes up for it with
            // newer ones.
            if (!QFile::remove(e.path)) continue;
            total -= e.size;
            ++deleted;
        }
        return deleted;
    } catch (...) {
        return 0;
    }
}

void DiskImageCache::resetForTests() {
    CacheState &s = state();
    // A manager that belongs to another parent is left to that owner.
    if (s.client && s.client->parent() == QCoreApplication::instance()) s.client->deleteLater();
    s = CacheState();
}

// ---- DiskNetworkImage

QString DiskNetworkImage::toString() const {
    return QStringLiteral("DiskNetworkImage(%1 chars)").arg(m_address.size());
}

QUrl DiskNetworkImage::url() const {
    // The base64url alphabet has no slash, question mark or percent sign, so the address passes
    // through the URL unchanged. The address "a" becomes "YQ" after the provider's name.
    const QByteArray id =
        m_address.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QUrl(QStringLiteral("image://%1/").arg(QLatin1String(DiskImageProvider::providerId)) +
                QString::fromLatin1(id));
}

std::optional<DiskNetworkImage> DiskNetworkImage::fromProviderId(const QString &id) {
    // Without the abort flag Qt would skip illegal characters and return some other address. An
    // empty id gives none as well.
    const auto decoded = QByteArray::fromBase64Encoding(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return DiskNetworkImage(QString::fromUtf8(decoded.decoded));
}

DiskNetworkImage::Decode DiskNetworkImage::decoder(QSize requested) {
    return [requested](QByteArray bytes) { return decodeTask(std::move(bytes), requested); };
}

QCoro::Task<DiskNetworkImage::Fetched> DiskNetworkImage::download() const {
    Fetched out;
    const QUrl url(m_address);
    const QString scheme = url.scheme().toLower();
    // Only web addresses: an address from outside never reads a local file.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        out.error = QStringLiteral("not a web address");
        co_return out;
    }
    HttpRequest request;
    request.url = url;
    request.timeoutMs = DiskImageCache::downloadTimeoutMs;
    request.maxBytes = DiskImageCache::maxImageBytes;
    HttpResponse reply = co_await httpFetch(std::move(request), &DiskImageCache::client());
    out.status = reply.status;
    // Only a complete 200 with a body counts. A 200 without one fails and is reported as "HTTP
    // 200".
    if (reply.status == 200 && !reply.body.isEmpty() && !reply.timedOut && !reply.tooLarge) {
        out.bytes = std::move(reply.body);
        co_return out;
    }
    // The order matters: a reply that timed out or grew too large may already have a status, and
    // the status would hide the real cause.
    const QString why = reply.timedOut   ? QStringLiteral("timed out")
                        : reply.tooLarge ? QStringLiteral("too large")
                        : reply.status   ? QStringLiteral("HTTP %1").arg(reply.status)
                                         : QStringLiteral("no reply");
    out.error = QStringLiteral("image load failed: %1 (%2)").arg(why, hostForLog(url));
    co_return out;
}

QCoro::Task<DiskNetworkImage::Loaded> DiskNetworkImage::load(Decode decode) const {
    Loaded out;
    // An empty path stands for "cache off" in the rest of the function, which then neither reads,
    // deletes nor writes.
    const QString file = DiskImageCache::isOn() ? DiskImageCache::fileFor(m_address) : QString();
    QByteArray bytes;
    bool fromDisk = false;
    if (!file.isEmpty()) {
        const QDateTime now = Clock::get().now();
        QFuture<QByteArray> read = QtConcurrent::run([file, now] {
            try {
                return readHit(file, now);
            } catch (...) {
                return QByteArray();
            }
        });
        bytes = co_await read;
        fromDisk = !bytes.isEmpty();
    }
    if (!fromDisk) {
        Fetched fetched = co_await download();
        // Nothing is written after a failed download, so an error page does not end up in the
        // cache.
        if (fetched.bytes.isEmpty()) {
            out.status = fetched.status;
            out.error = fetched.error;
            co_return out;
        }
        bytes = std::move(fetched.bytes);
    }
    // Decoding comes before storing, so downloaded bytes reach the disk only once they have given
    // an image.
    std::optional<QImage> image = co_await decode(bytes);
    if (!image || image->isNull()) {
        // Bytes that are no image never stay: the next request downloads again.
        if (!file.isEmpty()) (void)QtConcurrent::run([file] { QFile::remove(file); });
        out.error = QStringLiteral("image does not decode");
        co_return out;
    }
    // Asked again because the cache may have been switched off while this coroutine was suspended.
    if (!fromDisk && !file.isEmpty() && DiskImageCache::isOn()) {
        const qint64 micros = uniqueMicros(Clock::get().nowMs());
        (void)QtConcurrent::run([file, bytes, micros] {
            try {
                // The load does not wait for this write. If it fails, the image is still shown and
                // the next load downloads it again.
                saveNow(file, bytes, micros);
            } catch (...) {
            }
        });
    }
    out.image = std::move(*image);
    co_return out;
}

// Returns at once, before any loading. The posted call carries its own copy of the source, since
// the provider's local one is gone as soon as the response is returned.
QQuickImageResponse *DiskNetworkImage::loadImage(QSize requested) const {
    auto s = std::make_shared<ResponseState>();
    auto *response = new DiskImageResponse(s);
    // Loads run on the main loop, where the shared client lives.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [source = *this, requested, s] { runDetached(respond(source, requested, s), QStringLiteral("image cache")); },
        Qt::QueuedConnection);
    return response;
}

// Built from the address alone, to agree with equality.
size_t qHash(const DiskNetworkImage &image, size_t seed) { return qHash(image.address(), seed); }

QUrl diskOrNetworkImage(const QString &address) {
    if (DiskImageCache::isOn()) return DiskNetworkImage(address).url();
    return QUrl(address);
}

// ---- DiskImageProvider

QQuickImageResponse *DiskImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize) {
    if (const std::optional<DiskNetworkImage> source = DiskNetworkImage::fromProviderId(id))
        return source->loadImage(requestedSize);
    // A bad id still gets a response, one that finishes with an error. The signal is queued, so
    // the toolkit can connect before it arrives.
    auto s = std::make_shared<ResponseState>();
    auto *response = new DiskImageResponse(s);
    finishResponse(*s, QImage(), QStringLiteral("not an image address"));
    return response;
}

void installDiskImageProvider(QQmlEngine &engine) {
    // The same name that url() writes into its addresses; the two must match for a view's request
    // to arrive here.
    engine.addImageProvider(QLatin1String(DiskImageProvider::providerId), new DiskImageProvider());
}
