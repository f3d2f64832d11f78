#include "base/kv_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Stored type of a row.
enum RowType : int { TextRow = 0, BoolRow = 1, IntRow = 2 };

QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("quno_kv_%1").arg(++counter);
}

// Whether something other than a plain file (a link, a folder) sits at the path.
bool occupiedByOther(const QByteArray &native) {
    struct stat st;
    return ::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Opens the path itself, never what a link there points to, and gives it
// owner-only access; false when it is no plain file.
bool restrictFile(const QByteArray &native, int flags) {
    const int fd = ::open(native.constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (plain) ::fchmod(fd, 0600);
    ::close(fd);
    return plain;
}

// Creates the file with owner-only access before SQLite sees it, and takes
// access away from others on a file made earlier. A journal that is a link
// is removed (the link, not its target): SQLite would follow it.
bool prepareFile(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    if (!restrictFile(native, O_RDWR | O_CREAT)) return false;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QByteArray side = native + suffix;
        if (occupiedByOther(side) && ::unlink(side.constData()) != 0) return false;
        if (::access(side.constData(), F_OK) == 0 && !restrictFile(side, O_RDWR)) return false;
    }
    return true;
}

QCoro::Task<> completion(bool ok) {
    if (!ok) throw KvStoreError("the preferences could not be saved");
    co_return;
}
} // namespace

struct KvStore::Statements {
    QSqlQuery put;
    QSqlQuery del;
};

// Copies the journal back into the database file on a thread of its own, with
// its own connection: a checkpoint syncs the file to disk, which costs far more
// than a write and must not land on the main loop.
class KvStore::Checkpointer {
public:
    explicit Checkpointer(const QString &path) : m_path(path), m_thread([this] { run(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void request() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending = true;
        }
        m_wake.notify_one();
    }

private:
    void run() {
        const QString name = nextConnectionName();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
            for (;;) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || m_pending; });
                if (m_stop) break;
                m_pending = false;
                lock.unlock();
                if (!db.isOpen() && !db.open()) continue;
                QSqlQuery q(db);
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;  // last: starts once the rest is ready
};

namespace {
// Journal bytes written between two checkpoints.
constexpr qint64 kCheckpointBytes = 1 << 20;
} // namespace

QString KvStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/prefs.sqlite");
}

std::unique_ptr<KvStore> KvStore::inMemory() {
    std::unique_ptr<KvStore> store(new KvStore());
    store->m_opened = Opened::MemoryOnly;
    store->m_memoryByChoice = true;
    return store;
}

std::unique_ptr<KvStore> KvStore::open(const QString &path) {
    std::unique_ptr<KvStore> store(new KvStore());
    store->m_path = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Keeps what is in the way for inspection, out of the way of the new store;
    // a link is moved itself, never what it points to.
    const auto moveAside = [&path]() -> QString {
        const QString base = path + QStringLiteral(".bad-") +
                             QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = base;
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = base + QStringLiteral("-%1").arg(n);
        return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0 ? aside
                                                                                                      : QString();
    };
    const bool foreign = occupiedByOther(QFile::encodeName(path));
    if (foreign) {
        store->m_movedAside = moveAside();
        // Journals beside it are no journals of the new store.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
    const bool existed = !foreign && QFileInfo::exists(path);
    bool unreadable = false;
    if ((!foreign || !store->m_movedAside.isEmpty()) && store->openFile(path, unreadable)) {
        store->m_opened = foreign ? Opened::Replaced : existed ? Opened::Existing : Opened::Created;
        return store;
    }
    if (unreadable) {
        if (const QString aside = moveAside(); !aside.isEmpty()) {
            // A journal left beside the old file must never be replayed into the new one.
            QFile::remove(aside + QStringLiteral("-wal"));
            QFile::rename(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
            store->m_movedAside = aside;
            store->m_values.clear();
            bool again = false;
            if (store->openFile(path, again)) {
                store->m_opened = Opened::Replaced;
                return store;
            }
        }
    }
    store->m_values.clear();
    store->m_opened = Opened::MemoryOnly;
    store->m_path.clear();
    return store;
}

KvStore::~KvStore() { closeDb(); }

void KvStore::closeDb() {
    m_checkpointer.reset();
    m_sql.reset();
    if (m_connection.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

bool KvStore::openFile(const QString &path, bool &unreadable) {
    unreadable = false;
    closeDb();
    if (!prepareFile(path)) return false;
    m_connection = nextConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            ok = [&] {
                QSqlQuery q(db);
                // Anything that fails from here on means the file is no store of ours.
                unreadable = true;
                if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next() ||
                    q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                    return false;
                // Survives the process being killed; only a power cut can lose the last writes.
                if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) return false;
                // Checkpoints run on the checkpointer's thread instead.
                if (!q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"))) return false;
                // The journal restarts after each complete checkpoint; keep its file small then.
                if (!q.exec(QStringLiteral("PRAGMA journal_size_limit=4194304"))) return false;
                if (!q.exec(QStringLiteral("SELECT type, name FROM sqlite_master"))) return false;
                int objects = 0;
                bool haveKv = false;
                while (q.next()) {
                    ++objects;
                    if (q.value(0).toString() == QLatin1String("table") && q.value(1).toString() == QLatin1String("kv"))
                        haveKv = true;
                }
                if (objects == 0) {
                    if (!q.exec(QStringLiteral(
                            "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID")))
                        return false;
                } else {
                    // Another program's database: leave it alone.
                    if (!haveKv || objects != 1) return false;
                    if (!q.exec(QStringLiteral("PRAGMA table_info(kv)"))) return false;
                    QStringList columns;
                    while (q.next()) columns << q.value(1).toString();
                    if (columns != QStringList{QStringLiteral("key"), QStringLiteral("type"), QStringLiteral("value")})
                        return false;
                }
                q.setForwardOnly(true);
                if (!q.exec(QStringLiteral("SELECT key, type, value FROM kv"))) return false;
                while (q.next()) {
                    const QString key = q.value(0).toString();
                    if (key.isEmpty()) continue;
                    Entry entry;
                    switch (q.value(1).toInt()) {
                    case TextRow: entry.value = q.value(2).toString(); break;
                    case BoolRow: entry.value = q.value(2).toLongLong() != 0; break;
                    case IntRow: entry.value = q.value(2).toLongLong(); break;
                    default: continue;
                    }
                    entry.revision = m_nextRevision++;
                    m_values.insert(key, std::move(entry));
                }
                // A read error in the middle of the table ends the loop like the end does.
                if (q.lastError().isValid()) return false;
                unreadable = false;
                return true;
            }();
        }
        if (ok) {
            m_sql = std::make_unique<Statements>(Statements{QSqlQuery(db), QSqlQuery(db)});
            ok = m_sql->put.prepare(QStringLiteral(
                     "INSERT INTO kv (key, type, value) VALUES (?, ?, ?) "
                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value")) &&
                 m_sql->del.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
        }
    }
    if (!ok) {
        m_values.clear();
        closeDb();
        return false;
    }
    prepareFile(path);  // the journal files now exist: owner-only too
    m_checkpointer = std::make_unique<Checkpointer>(path);
    m_checkpointer->request();  // fold in what an earlier run left in the journal
    return true;
}

std::optional<KvStore::Value> KvStore::value(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return it->value;
}

std::optional<QString> KvStore::text(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    if (const auto *s = std::get_if<QString>(&it->value)) return *s;
    return std::nullopt;
}

std::optional<bool> KvStore::boolean(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    if (const auto *b = std::get_if<bool>(&it->value)) return *b;
    return std::nullopt;
}

std::optional<qint64> KvStore::integer(const QString &key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    if (const auto *i = std::get_if<qint64>(&it->value)) return *i;
    return std::nullopt;
}

quint64 KvStore::revision(const QString &key) const {
    auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? 0 : it->revision;
}

bool KvStore::writeRow(const QString &key, const Value *value) {
    if (m_connection.isEmpty()) return m_memoryByChoice;
    if (!value) {
        m_sql->del.bindValue(0, key);
        const bool ok = m_sql->del.exec();
        m_sql->del.finish();
        return ok;
    }
    auto &q = m_sql->put;
    q.bindValue(0, key);
    if (const auto *s = std::get_if<QString>(value)) {
        q.bindValue(1, int(TextRow));
        q.bindValue(2, s->isNull() ? QString(QLatin1String("")) : *s);
    } else if (const auto *b = std::get_if<bool>(value)) {
        q.bindValue(1, int(BoolRow));
        q.bindValue(2, qint64(*b ? 1 : 0));
    } else {
        q.bindValue(1, int(IntRow));
        q.bindValue(2, std::get<qint64>(*value));
    }
    const bool ok = q.exec();
    q.finish();
    if (ok) {
        const auto *text = std::get_if<QString>(value);
        m_journalBytes += key.size() * 2 + (text ? text->size() * 2 : 8) + 64;
        if (m_journalBytes >= kCheckpointBytes && m_checkpointer) {
            m_journalBytes = 0;
            m_checkpointer->request();
        }
    }
    return ok;
}

bool KvStore::put(const QString &key, const Value &value) {
    if (key.isEmpty()) return false;
    Entry &entry = m_values[key];
    entry.value = value;
    entry.revision = m_nextRevision++;
    return writeRow(key, &value);
}

bool KvStore::erase(const QString &key) {
    if (!m_values.remove(key)) return true;
    return writeRow(key, nullptr);
}

QCoro::Task<> KvStore::setText(const QString &key, const QString &value) { return completion(put(key, Value{value})); }
QCoro::Task<> KvStore::setBool(const QString &key, bool value) { return completion(put(key, Value{value})); }
QCoro::Task<> KvStore::setInteger(const QString &key, qint64 value) { return completion(put(key, Value{value})); }
QCoro::Task<> KvStore::remove(const QString &key) { return completion(erase(key)); }
