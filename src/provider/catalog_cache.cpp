#include "provider/catalog_cache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <future>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

QString CatalogCache::listKey(const XtreamLogin &login) {
    const QByteArray text = (login.server + u'|' + login.username + u'|' + login.password).toUtf8();
    const QByteArray hex = QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(hex.left(16));
}

QString CatalogCache::folderFor(const QString &root, const QString &key) {
    if (root.isEmpty() || key.isEmpty()) return {};
    return root + u'/' + key;
}

QString CatalogCache::fileFor(const QString &folder, CatalogPart part) {
    return folder + u'/' + catalogPartName(part) + QStringLiteral(".json");
}

QByteArray CatalogCache::fileBytes(qint64 atMs, const QByteArray &rowsJson) {
    QByteArray out;
    out.reserve(rowsJson.size() + 40);
    out.append("{\"at\":");
    out.append(QByteArray::number(atMs));
    out.append(",\"items\":");
    out.append(rowsJson);
    out.append('}');
    return out;
}

namespace {
// The whole file, or nothing when it is missing, no regular file or unreadable.
std::optional<QByteArray> readWhole(const QString &path) {
    QFile file(path);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Read in one piece into room for the parser's padding, so the bytes of a
    // large part are never copied again.
    const qint64 size = file.size();
    QByteArray bytes;
    bytes.reserve(qsizetype(size) + 64);
    bytes.resize(qsizetype(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0) break;
        got += n;
    }
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    bytes.truncate(qsizetype(got));
    // A file that grew meanwhile is read to its end as before.
    if (!file.atEnd()) bytes.append(file.readAll());
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

bool writeWhole(const QString &path, const QByteArray &head, const QByteArray &rows, const QByteArray &tail) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Written in three pieces so a large part is not copied once more.
    bool ok = file.write(head) == head.size() && file.write(rows) == rows.size() && file.write(tail) == tail.size();
    ok = file.flush() && ok;
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

void removeQuietly(const QString &path) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(path.toStdString()), ec);
}
} // namespace

std::optional<CatalogCache::Read> CatalogCache::read(const QString &folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return std::nullopt;
    // The files are read side by side while the parts are parsed in order,
    // so no parse waits for its whole file to come in after the one before.
    std::array<std::future<std::optional<QByteArray>>, 6> files;
    for (std::size_t i = 1; i < kCatalogParts.size(); ++i) {
        const QString path = fileFor(folder, kCatalogParts[i]);
        try {
            files[i] = std::async(std::launch::async, readWhole, path);
        } catch (const std::system_error &) {
            files[i] = std::async(std::launch::deferred, readWhole, path);  // no thread to spare: read in turn
        }
    }
    Read out;
    bool first = true;
    for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
        const CatalogPart part = kCatalogParts[i];
        auto bytes = i == 0 ? readWhole(fileFor(folder, part)) : files[i].get();
        if (!bytes) return std::nullopt;
        auto parsed = parseCatalogCacheFile(part, std::move(*bytes));
        if (!parsed) return std::nullopt;
        // The six files of one write carry one "at"; others are parts of two sets.
        if (!first && parsed->at != out.atMs) return std::nullopt;
        out.items[i] = std::move(parsed->items);
        out.atMs = parsed->at;
        first = false;
    }
    return out;
}

namespace {
namespace fs = std::filesystem;

fs::path nativePath(const QString &path) { return fs::path(QFile::encodeName(path).toStdString()); }

// Puts the folder `fresh` where `target` is, in one step where the system
// can exchange two names; `fresh` then holds what `target` held. Elsewhere
// the old set is moved aside first, so a kill in between leaves no set (a
// miss), never a mix of two.
bool switchIn(const fs::path &fresh, const fs::path &target) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) return ::rename(fresh.c_str(), target.c_str()) == 0;
#if defined(Q_OS_LINUX)
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) return true;
#elif defined(Q_OS_MACOS)
    if (::renamex_np(fresh.c_str(), target.c_str(), RENAME_SWAP) == 0) return true;
#endif
    const fs::path aside = fs::path(target.native() + ".old");
    std::error_code ec;
    fs::remove_all(aside, ec);
    if (::rename(target.c_str(), aside.c_str()) != 0) return false;
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        ::rename(aside.c_str(), target.c_str());
        return false;
    }
    fs::remove_all(aside, ec);
    return true;
}
} // namespace

template <typename WritePart>
bool CatalogCache::writeSet(const QString &folder, qint64 atMs, WritePart writePart) {
    // The six files are written into a folder of their own beside the list's
    // and switched in with it, so a reader sees the old set or the new one.
    const fs::path target = nativePath(folder);
    const fs::path fresh = fs::path(target.native() + ".set");
    std::error_code ec;
    fs::remove_all(fresh, ec);  // what a killed write left
    if (ec || !fs::create_directories(fresh, ec) || ec) return false;
    const QByteArray head = "{\"at\":" + QByteArray::number(atMs) + ",\"items\":";
    const QByteArray tail = "}";
    const QString freshName = QFile::decodeName(QByteArray::fromStdString(fresh.native()));
    bool ok = true;
    for (std::size_t i = 0; ok && i < kCatalogParts.size(); ++i)
        ok = writePart(fileFor(freshName, kCatalogParts[i]), i, head, tail);
    ok = ok && switchIn(fresh, target);
    fs::remove_all(fresh, ec);  // the new set on failure, else the previous one
    return ok;
}

bool CatalogCache::write(const QString &folder, const QHash<QString, QByteArray> &parts, qint64 atMs) {
    if (folder.isEmpty()) return false;
    // A part that is missing would read back as a complete cache without it.
    for (CatalogPart part : kCatalogParts) {
        auto it = parts.constFind(catalogPartName(part));
        if (it == parts.constEnd() || it->isEmpty()) return false;
    }
    return writeSet(folder, atMs, [&](const QString &path, std::size_t i, const QByteArray &head, const QByteArray &tail) {
        return writeWhole(path, head, parts.value(catalogPartName(kCatalogParts[i])), tail);
    });
}

CatalogCache::StagedRows::~StagedRows() {
    if (!m_path.isEmpty()) removeQuietly(m_path);
}

QString CatalogCache::newStagingPath(const QString &root, const QString &key, CatalogPart part) {
    static std::atomic<quint64> counter{0};
    if (root.isEmpty() || key.isEmpty()) return {};
    const QString dir = root + QStringLiteral("/.staging");
    if (!QDir().mkpath(dir)) return {};
    return dir + u'/' + key + u'-' + catalogPartName(part) + u'-' +
           QString::number(QCoreApplication::applicationPid()) + u'-' + QString::number(++counter) +
           QStringLiteral(".rows");
}

void CatalogCache::sweepStaging(const QString &root) {
    if (root.isEmpty()) return;
    const QDir dir(root + QStringLiteral("/.staging"));
    if (!dir.exists()) return;
    const QString own = QString::number(QCoreApplication::applicationPid());
    for (const QString &name : dir.entryList({QStringLiteral("*.rows")}, QDir::Files)) {
        // "<key>-<part>-<pid>-<n>.rows"
        const QStringList fields = name.chopped(5).split(u'-');
        const QString pid = fields.size() >= 4 ? fields.at(fields.size() - 2) : QString();
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric || pid == own) continue;
#ifdef Q_OS_LINUX
        if (QFileInfo::exists(QStringLiteral("/proc/") + pid)) continue;
#else
        continue;  // no way to tell here whether its process still runs
#endif
        removeQuietly(dir.filePath(name));
    }
}

bool CatalogCache::writeStaged(const QString &folder, const std::array<QString, 6> &rowsFiles, qint64 atMs) {
    if (folder.isEmpty()) return false;
    for (const QString &f : rowsFiles)
        if (f.isEmpty() || !QFileInfo(f).isFile()) return false;
    return writeSet(folder, atMs, [&](const QString &path, std::size_t i, const QByteArray &head, const QByteArray &tail) {
        QFile in(rowsFiles[i]);
        if (!in.open(QIODevice::ReadOnly) || in.size() < 2) return false;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        bool ok = out.write(head) == head.size();
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        while (ok) {
            const qint64 n = in.read(chunk.data(), chunk.size());
            if (n < 0) ok = false;
            if (n <= 0) break;
            ok = out.write(chunk.constData(), n) == n;
        }
        ok = ok && in.error() == QFileDevice::NoError && out.write(tail) == tail.size();
        ok = out.flush() && ok;
        out.close();
        return ok && out.error() == QFileDevice::NoError;
    });
}

bool CatalogCache::remove(const QString &folder) {
    if (folder.isEmpty()) return false;
    std::error_code ec;
    fs::remove_all(fs::path(nativePath(folder).native() + ".set"), ec);
    QDir dir(folder);
    if (!dir.exists()) return true;
    return dir.removeRecursively();
}
