#pragma once
// The persistent key-value store behind AppPrefs: texts, booleans and 64-bit
// integers by key, in one SQLite table (WAL journal, file mode 0600: it holds the
// device key and the parental PIN). Everything is read into memory when the store
// opens; reads are answered from memory, and each write reaches the database
// before the call returns, in call order, so a write that returned survives the
// process being killed.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

class KvStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KvStore {
public:
    using Value = std::variant<QString, bool, qint64>;

    enum class Opened {
        Existing,  // an existing store was read
        Created,   // no store file yet: a new empty one
        Replaced,  // the file could not be read as a store: moved aside, a new empty one made
        MemoryOnly // no file could be opened at all: values live until the process ends
    };

    // Never fails: a corrupt or foreign file is moved aside (see movedAsidePath()).
    static std::unique_ptr<KvStore> open(const QString &path);
    // A store that never touches the disk (for tools and tests that need no file).
    static std::unique_ptr<KvStore> inMemory();
    // "prefs.sqlite" under the application-support directory.
    static QString defaultPath();

    ~KvStore();
    KvStore(const KvStore &) = delete;
    KvStore &operator=(const KvStore &) = delete;

    Opened opened() const { return m_opened; }
    QString path() const { return m_path; }
    QString movedAsidePath() const { return m_movedAside; }

    // Reads: none when the key is missing or holds a value of another type.
    std::optional<QString> text(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<Value> value(const QString &key) const;
    bool contains(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }
    qsizetype size() const { return m_values.size(); }
    // Changes with every write or removal of the key; 0 while it is absent.
    quint64 revision(const QString &key) const;

    // Writes: the memory copy changes at once; the returned task is already
    // complete and fails with KvStoreError when the database refused the write.
    QCoro::Task<> setText(const QString &key, const QString &value);
    QCoro::Task<> setBool(const QString &key, bool value);
    QCoro::Task<> setInteger(const QString &key, qint64 value);
    QCoro::Task<> remove(const QString &key);

    // The same writes without a task: false when the database refused it.
    bool put(const QString &key, const Value &value);
    bool erase(const QString &key);

private:
    KvStore() = default;
    struct Entry {
        Value value;
        quint64 revision = 0;
    };
    bool openFile(const QString &path, bool &unreadable);
    void closeDb();
    bool writeRow(const QString &key, const Value *value);

    QString m_path;
    QString m_connection;  // Qt SQL connection name; empty for a memory-only store
    QString m_movedAside;
    Opened m_opened = Opened::MemoryOnly;
    QHash<QString, Entry> m_values;
    quint64 m_nextRevision = 1;
    bool m_memoryByChoice = false;  // inMemory(): writes succeed without a file
    struct Statements;
    std::unique_ptr<Statements> m_sql;
    class Checkpointer;
    std::unique_ptr<Checkpointer> m_checkpointer;
    qint64 m_journalBytes = 0;
};
