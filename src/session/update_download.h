#pragma once
// Downloads an offered update into the updates folder: resumable from a ".part"
// file with "Range" and "If-Range", tried from up to three sources, and handed
// out only after its size and SHA-256 match the offer. A file that fails the
// check is deleted and never handed out.

#include "session/update_offer.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class UpdateDownloader {
public:
    using Progress = std::function<void(double fraction)>;
    // One attempt: the partial file holds exactly the offer's size, try the next
    // source, or the source sent more than the offer's size.
    enum class Fetch { complete, retry, bad };

    // The folder defaults to the application-support directory's "updates".
    explicit UpdateDownloader(QString folder = defaultFolder());
    ~UpdateDownloader();
    UpdateDownloader(const UpdateDownloader &) = delete;
    UpdateDownloader &operator=(const UpdateDownloader &) = delete;

    static QString defaultFolder();
    QString folder() const { return m_folder; }
    // Tests trust the loopback panel's certificate here.
    void setSslConfiguration(const QSslConfiguration &config) { m_ssl = config; }

    qint64 replyLimitMs = 20000;  // status and headers of one source
    qint64 idleLimitMs = 30000;   // between two pieces of the body

    // The verified finished file, or none (the partial file is kept for a later
    // resume unless it proved wrong). `origins` are "scheme://host[:port]" texts
    // that the offer's path is tried under. The downloader must outlive the call.
    QCoro::Task<std::optional<QString>> download(AppUpdate update, QStringList origins, Progress progress);
    // Deletes every file of the folder that does not belong to `version` (all of
    // them when it is empty).
    QCoro::Task<> cleanup(QString version);

    QString finishedFile(const AppUpdate &update) const;
    QString partialFile(const AppUpdate &update) const;

    // The version, "-" and the abi cut to letters, digits, "_" and "-" ("any" when empty).
    static QString stem(const AppUpdate &update);
    // ".apk", ".dmg" or ".exe" from the offer's path (else its url's path); ".apk" otherwise.
    static QString ext(const AppUpdate &update);
    // The url, then the path under each origin; no repeats.
    static QStringList sources(const AppUpdate &update, const QStringList &origins);
    static QString join(const QString &origin, const QString &path);
    // The first byte of a "content-range" value, none when it names none.
    static std::optional<qint64> rangeStart(const QByteArray &header);
    // Length and SHA-256 match the offer; read off the main loop.
    static QCoro::Task<bool> verify(QString file, AppUpdate update);

    QCoro::Task<Fetch> fetch(QString source, AppUpdate update, QString partial, Progress progress,
                             bool restarted = false);

private:
    QString m_folder;
    std::unique_ptr<QNetworkAccessManager> m_client;
    std::optional<QSslConfiguration> m_ssl;
};
