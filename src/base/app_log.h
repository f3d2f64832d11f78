#pragma once
// AppLog: what went wrong on the device. Every event is redacted (the device
// address, the open list's user name and password in every encoded form,
// addresses and provider stream paths), counted when it repeats, and kept in a
// queue of at most 30 distinct events persisted in the preferences
// ("app_log_queue"). Every event is also handed to diag().
//
// One AppLog exists, made by the entry point; installErrorHooks() sends Qt's
// critical messages, QML errors, terminate() and the exceptions of detached
// tasks here. Everything runs on the main loop; nothing here ever throws.

#include "base/clock.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

// Raised by calls into the platform layer (src/platform) ...
class PlatformCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// ... and when the platform has no implementation of a call.
class MissingPlatformImplementation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AppLogKind {
    static inline const QString App = QStringLiteral("app_error");  // errors of the app's own code
    static inline const QString Native = QStringLiteral("native_error");
    static inline const QString Player = QStringLiteral("player_error");
    static inline const QString Load = QStringLiteral("load_error");
    static bool known(const QString &kind) { return kind == App || kind == Native || kind == Player || kind == Load; }
};

struct AppLogEvent {
    QString kind;
    QString msg;    // redacted, at most 300 UTF-16 code units
    QString where;  // redacted place, at most 160
    qint64 at = 0;  // seconds since 1970 when first added
    int count = 1;

    // Keys in the order "kind", "msg", "where", "count", "at".
    nlohmann::ordered_json toJson() const;
    // None unless every member has the right shape and the kind is known.
    static std::optional<AppLogEvent> fromJson(const nlohmann::ordered_json &value);
    bool operator==(const AppLogEvent &) const = default;
};

// One frame of a stack trace: source file (path or address), line, function.
struct StackFrame {
    QString file;
    int line = 0;    // 0: unknown
    QString member;  // empty: unknown
};

struct StackTrace {
    QList<StackFrame> frames;   // innermost first; only frames that could be read
    QString buildId;            // when the trace names one
    QList<quint64> addresses;   // code addresses of frames that could not be read

    // Reads a text trace, one frame a line, innermost first. Understood lines:
    //   "member@file:line[:column]"  (QML and JavaScript)
    //   "#N member (file:line[:column])" or "#N file:line"
    //   "file:line[:column]"
    //   "#N ... 0x<hex> ..."  a bare address;  "build_id: '<id>'" anywhere
    static StackTrace parse(const QString &text);
    // The calling thread's frames as bare addresses (no symbols are resolved).
    static StackTrace capture(int skip = 1);
    bool empty() const { return frames.isEmpty() && addresses.isEmpty(); }
};

// What must never reach the log: the device MAC address and the open list's
// user name and password (empty texts when no list is open).
struct AppLogSecrets {
    QString mac;
    QString username;
    QString password;
    bool operator==(const AppLogSecrets &) const = default;
};

class AppLog {
public:
    static constexpr int kMaxEvents = 30;
    static constexpr int kMaxMsg = 300;
    static constexpr int kMaxWhere = 160;

    using SecretsProvider = std::function<AppLogSecrets()>;
    using QueueWriter = std::function<void(const QString &)>;

    AppLog();
    ~AppLog();
    AppLog(const AppLog &) = delete;
    AppLog &operator=(const AppLog &) = delete;

    // Set once by the session; asked on every redaction.
    void setSecretsProvider(SecretsProvider provider) { m_secrets = std::move(provider); }

    // Records one event; never fails. A kind outside the four becomes AppLogKind::App.
    // `where` empty: the place is taken from the stack.
    void add(const QString &kind, const QString &msg, const std::optional<StackTrace> &stack = std::nullopt,
             const QString &where = {});
    // An uncaught error: PlatformCallError and MissingPlatformImplementation are
    // "native_error", anything else AppLogKind::App. `where` empty: from the stack.
    void addError(std::exception_ptr error, const std::optional<StackTrace> &stack = std::nullopt,
                  const QString &where = {});
    // Joins the stored queue (AppPrefs::appLogQueue) and persists through `writer` from now on.
    void attach(QueueWriter writer, const QString &stored);
    // Writes the queue when a count changed since the last write (the app going to the background).
    void persist();

    // The redaction applied to every message and place.
    QString clean(const QString &text);
    // Its fixed part, without the secrets and without touching addresses: stream
    // paths, user-name and password pairs, MAC-shaped texts.
    static QString cleanFixed(const QString &text);
    // The place of an error: the first frame of the app's own code ("lib/" + path
    // within the sources), else the first readable frame, else "build <id> virt <addrs>".
    static QString whereFrom(const std::optional<StackTrace> &stack);
    // At most n UTF-16 code units, never splitting a surrogate pair.
    static QString clip(const QString &text, int n);

    const QList<AppLogEvent> &events() const { return m_events; }
    bool dirty() const { return m_dirty; }
    bool attached() const { return bool(m_writer); }

private:
    void write();
    void merge(const AppLogEvent &event);
    void refreshSecrets();
    static std::optional<QRegularExpression> macForms(const QString &mac);
    static std::optional<QRegularExpression> credForms(const QStringList &values);
    static QString libPath(const QString &file);

    SecretsProvider m_secrets;
    QList<AppLogEvent> m_events;
    QueueWriter m_writer;
    bool m_dirty = false;
    std::optional<AppLogSecrets> m_seen;
    std::optional<QRegularExpression> m_macPattern;
    std::optional<QRegularExpression> m_credPattern;
};

// Error hooks: Qt critical and fatal messages and QML errors (warnings raised
// from a .qml or .js file), std::terminate and the detached-task sink go to
// `log`; the handlers that were installed before still run. One log at a time;
// removeErrorHooks() puts the previous handlers back.
void installErrorHooks(AppLog &log);
void removeErrorHooks();
// Runs the body so that an exception escaping it reaches addError (and the debug
// print as "Unhandled Exception: ..."); it is not rethrown.
QCoro::Task<> guardErrors(AppLog &log, std::function<QCoro::Task<>()> body);

// "play_error offline|unavailable|unknown (code)[: detail]"; online: none = not known.
QString playErrorLog(const QString &detail, std::optional<bool> online, const QString &code);
