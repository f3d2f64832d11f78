#pragma once
// Images kept on disk: one file per image address in the cache directory's "art"
// folder, named by the SHA-1 of the address, read before the network is asked
// and trimmed once per run, least recently used first. Views reach it through
// the "art" image provider with the address that diskOrNetworkImage gives.

#include <QByteArray>
#include <QImage>
#include <QNetworkAccessManager>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

class DiskImageCache {
public:
    static constexpr qint64 maxBytes = 209715200;   // a trim deletes only above this
    static constexpr qint64 keepBytes = 146800640;  // and brings the folder down to this
    // A download larger than this fails: no image is worth more.
    static constexpr qint64 maxImageBytes = 32 * 1024 * 1024;
    static constexpr qint64 downloadTimeoutMs = 60000;

    using ClientFactory = std::function<QNetworkAccessManager *()>;

    // Creates the folder with its parents. On success the cache is on; on any
    // failure it stays off for the rest of the run. Never fails.
    static QCoro::Task<> init(QString folder);
    // Deletes the least recently used files as one background job; the number
    // deleted, 0 when the cache is off or the job fails.
    static QCoro::Task<int> trim();
    static bool isOn();
    static QString folder();
    // Path of the address's file; only while the cache is on.
    static QString fileFor(const QString &address);
    // 40 lower-case hex digits: SHA-1 of the address in UTF-8.
    static QString digestOf(const QString &address);

    // The client of every download, made on first use and kept.
    static QNetworkAccessManager &client();
    static void setClientFactory(ClientFactory factory);

    // The trim job: only the file system, so it runs on any thread.
    static int trimFolder(const QString &folder, qint64 max, qint64 keep);

    // Test hook: the cache off and undecided again, the client and factory dropped.
    static void resetForTests();
};

// One image address as views load it: from its file when that holds an image,
// else downloaded (and then written to its file). Equal by address.
class DiskNetworkImage {
public:
    explicit DiskNetworkImage(QString address) : m_address(std::move(address)) {}

    const QString &address() const { return m_address; }
    friend bool operator==(const DiskNetworkImage &, const DiskNetworkImage &) = default;
    // "DiskNetworkImage(<length> chars)": addresses may carry credentials.
    QString toString() const;

    // The source is its own key.
    const DiskNetworkImage &obtainKey() const { return *this; }
    // What views load: "image://art/" and the address in unpadded base64url.
    QUrl url() const;
    static std::optional<DiskNetworkImage> fromProviderId(const QString &id);

    struct Loaded {
        QImage image;
        QString error;   // status and host only, never the address
        int status = 0;  // the HTTP status of a failed download, 0 when none came
        bool ok() const { return !image.isNull(); }
    };
    // Bytes to image, none when they do not decode.
    using Decode = std::function<QCoro::Task<std::optional<QImage>>(QByteArray bytes)>;
    // The toolkit's decoding, off the main loop, scaled down to fit `requested`
    // (a side of 0 follows the aspect).
    static Decode decoder(QSize requested);

    // Disk first, then the network. Bytes that do not decode delete the file, so
    // the next request downloads again. Runs on the main loop.
    QCoro::Task<Loaded> load(Decode decode) const;
    // The toolkit's asynchronous response for one view; thread-safe.
    QQuickImageResponse *loadImage(QSize requested) const;

private:
    struct Fetched {
        QByteArray bytes;
        int status = 0;
        QString error;
    };
    QCoro::Task<Fetched> download() const;

    QString m_address;
};

size_t qHash(const DiskNetworkImage &image, size_t seed = 0);

// The image source for an address: the disk cache's while it is on, else the
// plain network address (downloaded every time, nothing kept on disk).
QUrl diskOrNetworkImage(const QString &address);

class DiskImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *providerId = "art";
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};

// Adds the "art" provider to the engine (which owns it).
void installDiskImageProvider(QQmlEngine &engine);
