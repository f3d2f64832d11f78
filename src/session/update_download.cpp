/*
 * Fetches an installer into the update folder and returns its path only after size and SHA-256
 * match the offer. download first tries a finished file from an earlier call, then up to three
 * sources through fetch, which adds to one shared partial file. A source that breaks off leaves
 * its bytes for the next source or a later call; a file that proves wrong is deleted. Only a
 * verified partial file is renamed to its final name. cleanup clears out files of other versions
 * and must not run beside a download, whose partial file it may delete.
 */
#include "session/update_download.h"
#include "base/http_stream.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <filesystem>

namespace {

void deleteFile(const QString &file) {
    if (QFileInfo::exists(file)) QFile::remove(file);
}

// -1 sets a missing file or a folder apart from an empty file, which gives 0.
qint64 lengthOf(const QString &file) {
    const QFileInfo info(file);
    return info.exists() && info.isFile() ? info.size() : -1;
}

bool moveOver(const QString &from, const QString &to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), ec);
    return !ec;
}

bool verifyNow(const QString &file, qint64 size, const QString &sha256) {
    QFile f(file);
    // The size is compared first, which spares hashing a file that cannot match.
    if (!f.open(QIODevice::ReadOnly) || f.size() != size) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return false;
    // toHex gives lower-case digits, so the offered sum has to be lower case to match.
    return QString::fromLatin1(hash.result().toHex()) == sha256;
}

QString extensionOf(const QString &path) {
    const QString segment = path.section(QLatin1Char('/'), -1);
    const int dot = segment.lastIndexOf(QLatin1Char('.'));
    // A name without a dot, or with only a leading one, has no extension. "a/Setup.EXE" gives
    // ".exe".
    if (dot <= 0) return {};
    return segment.mid(dot).toLower();
}

} // namespace

UpdateDownloader::UpdateDownloader(QString folder)
    : m_folder(std::move(folder)), m_client(std::make_unique<QNetworkAccessManager>()) {}

UpdateDownloader::~UpdateDownloader() = default;

QString UpdateDownloader::defaultFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/updates");
}

QString UpdateDownloader::stem(const AppUpdate &update) {
    QString abi;
    for (const QChar c : update.abi) {
        // Keeps separators and dots in this part out of the file name: "arm64/v8a" becomes
        // "arm64v8a".
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            abi += c;
    }
    if (abi.isEmpty()) abi = QStringLiteral("any");
    return update.version + QLatin1Char('-') + abi;
}

QString UpdateDownloader::ext(const AppUpdate &update) {
    // The path decides before the address. QUrl leaves out the query, so text after a question
    // mark does not hide the extension.
    const QString path = !update.path.isEmpty() ? update.path : QUrl(update.url).path();
    const QString e = extensionOf(path);
    if (e == QLatin1String(".apk") || e == QLatin1String(".dmg") || e == QLatin1String(".exe")) return e;
    return QStringLiteral(".apk");
}

QString UpdateDownloader::finishedFile(const AppUpdate &update) const {
    return m_folder + QLatin1Char('/') + stem(update) + ext(update);
}

QString UpdateDownloader::partialFile(const AppUpdate &update) const {
    return m_folder + QLatin1Char('/') + stem(update) + QStringLiteral(".part");
}

// "x//" and "/a" join to "x/a". No slash is added, so the path has to bring its own.
QString UpdateDownloader::join(const QString &origin, const QString &path) {
    QString o = origin;
    while (o.endsWith(QLatin1Char('/'))) o.chop(1);
    return o + path;
}

QStringList UpdateDownloader::sources(const AppUpdate &update, const QStringList &origins) {
    QStringList out;
    // The full address comes first, then the origins in their given order; download takes only the
    // first three.
    if (!update.url.isEmpty()) out << update.url;
    if (!update.path.isEmpty()) {
        for (const QString &origin : origins) {
            const QString o = origin.trimmed();
            if (o.isEmpty()) continue;
            const QString source = join(o, update.path);
            if (!out.contains(source)) out << source;
        }
    }
    return out;
}

std::optional<qint64> UpdateDownloader::rangeStart(const QByteArray &header) {
    static const QRegularExpression re(QStringLiteral("bytes[ \\t\\r\\n\\f\\v]+([0-9]+)-"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(header));
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 start = m.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return start;
}

QCoro::Task<bool> UpdateDownloader::verify(QString file, AppUpdate update) {
    // A whole installer is hashed away from the main loop.
    QFuture<bool> job = QtConcurrent::run([file, size = update.size, sha = update.sha256] {
        try {
            return verifyNow(file, size, sha);
        } catch (...) {
            return false;
        }
    });
    const bool ok = co_await job;
    co_return ok;
}

QCoro::Task<std::optional<QString>> UpdateDownloader::download(AppUpdate update, QStringList origins,
                                                                Progress progress) {
    auto report = [&progress](double f) {
        if (progress) progress(f);
    };
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) co_return std::nullopt;

    const QString finished = finishedFile(update);
    // A file under the final name is hashed again before it is used, not accepted by its name.
    if (QFileInfo(finished).isFile()) {
        const bool good = co_await verify(finished, update);
        if (good) {
            report(1.0);
            co_return finished;
        }
        deleteFile(finished);
    }

    const QString partial = partialFile(update);
    const QStringList all = sources(update, origins);
    for (int i = 0; i < all.size() && i < 3; ++i) {
        const Fetch outcome = co_await fetch(all[i], update, partial, progress);
        // The partial file stays, so the next source continues where this one stopped.
        if (outcome == Fetch::retry) continue;
        // Complete says only that the length is right; the hash decides whether the content is.
        if (outcome == Fetch::complete) {
            const bool good = co_await verify(partial, update);
            if (good) {
                // If the move fails the partial file stays at full length, and a later call can
                // verify it without any request.
                if (!moveOver(partial, finished)) co_return std::nullopt;
                report(1.0);
                co_return finished;
            }
        }
        // Too many bytes, or the whole file is not the one on offer: never resume from it.
        deleteFile(partial);
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<UpdateDownloader::Fetch> UpdateDownloader::fetch(QString source, AppUpdate update, QString partial,
                                                             Progress progress, bool restarted) {
    qint64 have = std::max<qint64>(0, lengthOf(partial));
    if (have > update.size) {
        deleteFile(partial);
        have = 0;
    }
    // The whole file is already here, perhaps from a call that ended before the move.
    if (have == update.size) co_return Fetch::complete;

    const QUrl url(source, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        co_return Fetch::retry;

    HttpRequest request;
    request.url = url;
    request.timeoutMs = replyLimitMs;
    request.ssl = m_ssl;
    // Byte ranges must count the file itself, not a compressed form of it.
    request.headers.append(std::make_pair(QByteArray("Accept-Encoding"), QByteArray("identity")));
    if (have > 0) {
        request.headers.append(std::make_pair(QByteArray("Range"), "bytes=" + QByteArray::number(have) + "-"));
        // Names the file on offer: a server whose file changed sends the whole new one.
        const QByteArray tag = '"' + update.sha256.toLatin1() + '"';
        request.headers.append(std::make_pair(QByteArray("If-Range"), tag));
    }
    std::unique_ptr<HttpStream> stream = co_await HttpStream::open(std::move(request), m_client.get());
    if (!stream->gotReply()) co_return Fetch::retry;

    const int status = stream->status();
    bool append = false;
    // The reply must start exactly where the file ends: with 500 bytes on disk only a range from
    // 500 may be appended, as another start would leave a gap or repeat bytes.
    if (status == 206 && have > 0 && rangeStart(stream->header("content-range")) == have) {
        append = true;
    } else if (status == 200) {
        // The server sends the whole file, so counting starts again and the partial file is
        // truncated when opened.
        have = 0;
    } else if ((status == 206 || status == 416) && !restarted) {
        // The partial file does not fit what the server offers. It is deleted and the same source
        // asked once more from the start; the restarted flag keeps this from repeating without
        // end.
        co_await stream->drain(idleLimitMs);
        stream.reset();
        deleteFile(partial);
        const Fetch again = co_await fetch(source, update, partial, progress, true);
        co_return again;
    } else {
        co_await stream->drain(idleLimitMs);
        co_return Fetch::retry;
    }

    QFile file(partial);
    if (!file.open(append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        co_return Fetch::retry;
    for (;;) {
        const QByteArray piece = co_await stream->next(idleLimitMs);
        if (piece.isEmpty()) {
            // An empty piece is either the end or a broken transfer. In the second case the bytes
            // written so far stay for resuming.
            if (stream->atEnd()) break;
            file.close();
            co_return Fetch::retry;
        }
        have += piece.size();
        // Checked before the write, so the partial file does not grow past the offered size.
        if (have > update.size) {
            file.close();
            stream->abort();
            co_return Fetch::bad;
        }
        if (file.write(piece) != piece.size()) {
            file.close();
            co_return Fetch::retry;
        }
        // Resumed bytes count too: 500 on disk and a piece of 250 out of 1000 report 0.75. The
        // size cannot be 0 here, since a non-empty piece would have exceeded it above.
        if (progress) progress(double(have) / double(update.size));
    }
    // Writes are buffered, so a full disk may show only at this point.
    const bool flushed = file.flush();
    file.close();
    if (!flushed || file.error() != QFileDevice::NoError) co_return Fetch::retry;
    // A stream may end cleanly and still be short: 900 of 1000 bytes is a retry, with the file
    // kept.
    co_return have == update.size ? Fetch::complete : Fetch::retry;
}

QCoro::Task<> UpdateDownloader::cleanup(QString version) {
    const QDir dir(m_folder);
    if (m_folder.isEmpty() || !dir.exists()) co_return;
    // The hyphen ends the version, so keeping "1.2" does not also keep "1.20-any.apk". An empty
    // version keeps nothing.
    const QString keep = version.isEmpty() ? QString() : version + QLatin1Char('-');
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile() || entry.isSymLink()) continue;
        if (!keep.isEmpty() && entry.fileName().startsWith(keep)) continue;
        QFile::remove(entry.filePath());
    }
}
