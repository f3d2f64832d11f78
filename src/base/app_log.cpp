/*
 * Turns errors into short redacted events, keeps them in a queue that counts repeats, and hands
 * that queue as JSON text to a writer. Messages arrive through add(), directly or from addError(),
 * which first sorts an exception into a kind; both rely on clean() for redaction and on
 * whereFrom() for the place. Events recorded before attach() stay in memory and are joined to the
 * stored ones there. The hooks at the end share one Hooks record that names the log and its
 * thread, and calls from other threads are queued to the application's loop or left out.
 */
#include "base/app_log.h"

#include "base/diag.h"
#include "base/json_guard.h"
#include "base/tasks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>

#ifndef QUNO_SOURCE_DIR
#define QUNO_SOURCE_DIR ""
#endif

namespace {
using json = nlohmann::ordered_json;

// JavaScript's white space, so that no-break and other Unicode spaces count too.
#define WS "\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"

// The object is never deleted, so the returned reference stays usable even while statics are
// destroyed at exit.
const QRegularExpression &rx(const char *pattern, bool ignoreCase) {
    // Callers keep one static per pattern: compiled once.
    auto *re = new QRegularExpression(QString::fromLatin1(pattern),
                                      ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                                 : QRegularExpression::NoPatternOption);
    re->optimize();
    return *re;
}

const QRegularExpression &urlRx() {
    static const QRegularExpression &r = rx("[a-zA-Z][a-zA-Z0-9+.\\-]*://[^" WS "'\"]+", false);
    return r;
}
const QRegularExpression &xtreamPathRx() {
    static const QRegularExpression &r = rx("/(live|movie|series|timeshift)/[^/" WS "]+/[^/" WS "]+/", true);
    return r;
}
const QRegularExpression &jsonCredRx() {
    // The closing quote is optional so that a text cut off inside the value still matches, and the
    // following comma goes too: {"username":"joe","id":1} becomes {"id":1}.
    static const QRegularExpression &r =
        rx("\"(username|password)\"[" WS "]*:[" WS "]*(?:\"(?:[^\"\\\\]|\\\\.)*\"?|[^" WS ",}\\]]*)(?:[" WS "]*,[" WS "]*)?", true);
    return r;
}
const QRegularExpression &mapCredRx() {
    // Covers unquoted map prints, where the value may hold spaces and ends at a comma, a brace or
    // a line end: {username: joe smith, id: 1} becomes {id: 1}.
    static const QRegularExpression &r = rx("\\b(username|password)[" WS "]*:[" WS "]*[^,}\\n]*(?:,[" WS "]*)?", true);
    return r;
}
const QRegularExpression &credRx() {
    // The separator before the name is removed with the pair, so "?username=a&password=b&x=1"
    // leaves "&x=1".
    static const QRegularExpression &r = rx("[?&;]?\\b(username|password)=[^" WS "&'\",;]*", true);
    return r;
}
const QRegularExpression &macRx() {
    // The back reference demands the same separator between all six pairs, which keeps mixed hex
    // texts from matching.
    static const QRegularExpression &r =
        rx("\\b[0-9A-Fa-f]{2}([:-]|%3[aA])[0-9A-Fa-f]{2}(?:\\1[0-9A-Fa-f]{2}){4}\\b", false);
    return r;
}
const QRegularExpression &spaceRx() {
    static const QRegularExpression &r = rx("[" WS "]+", false);
    return r;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Percent-decoding as a URI component (or a query component, where "+" is a
// space). None when an escape is malformed or the bytes are not UTF-8.
std::optional<QString> percentDecode(const QString &text, bool plusIsSpace) {
    // Text with nothing to decode is returned as it is, non-ASCII characters included; the ASCII
    // check below applies only once an escape or a plus is present.
    if (!text.contains(QLatin1Char('%')) && !(plusIsSpace && text.contains(QLatin1Char('+')))) return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 127) return std::nullopt;
        if (c == QLatin1Char('%')) {
            // Two characters must follow the percent sign: "a%41" decodes to "aA", while "a%4"
            // gives none.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text.at(i + 1)), lo = hexValue(text.at(i + 2));
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes.append(char(hi * 16 + lo));
            i += 2;
        } else if (plusIsSpace && c == QLatin1Char('+')) {
            bytes.append(' ');
        } else {
            bytes.append(char(c.unicode()));
        }
    }
    // Stateless makes a UTF-8 sequence cut off at the end count as an error; otherwise the decoder
    // would hold its bytes for a next call. The conversion to QString does the decoding, so
    // hasError() has to be asked after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return out;
}

// The three encoders differ in what they leave alone. For "p@s w" they give "p%40s%20w", "p%40s+w"
// and "p@s%20w", in the order they stand here.
QString encodeComponent(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s, "!*'()")); }
QString encodeQueryComponent(const QString &s) {
    // A literal plus is already "%2B" at this point, so the plus signs put in here can only mean
    // spaces.
    return QString::fromLatin1(QUrl::toPercentEncoding(s)).replace(QLatin1String("%20"), QLatin1String("+"));
}
QString encodeFull(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s, "!#$&'()*+,/:;=?@")); }

QString demangle(const char *name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. A name it
    // can't read is returned raw.
    std::unique_ptr<char, void (*)(void *)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

// Time and count are left out on purpose of the comparison: an event that differs only in these is
// a repeat.
bool sameEvent(const AppLogEvent &a, const AppLogEvent &b) {
    return a.kind == b.kind && a.msg == b.msg && a.where == b.where;
}

int saturatedSum(int a, int b) {
    // Adding in 64 bits avoids int overflow, and the result stops at the largest int.
    const qint64 sum = qint64(a) + qint64(b);
    return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(sum);
}
} // namespace

// ---- events ----

nlohmann::ordered_json AppLogEvent::toJson() const {
    json out = json::object();
    out["kind"] = kind.toStdString();
    out["msg"] = msg.toStdString();
    out["where"] = where.toStdString();
    out["count"] = count;
    out["at"] = at;
    return out;
}

std::optional<AppLogEvent> AppLogEvent::fromJson(const nlohmann::ordered_json &value) {
    if (!value.is_object()) return std::nullopt;
    // Looks members up with find(), because operator[] on a const object is undefined for a key
    // that is absent.
    auto get = [&](const char *name) -> const json * {
        auto it = value.find(name);
        return it == value.end() ? nullptr : &*it;
    };
    const json *kind = get("kind"), *msg = get("msg"), *where = get("where"), *count = get("count"), *at = get("at");
    if (!kind || !kind->is_string() || !msg || !msg->is_string() || !where || !where->is_string()) return std::nullopt;
    if (!count || !(count->is_number_integer() || count->is_number_unsigned())) return std::nullopt;
    if (!at || !(at->is_number_integer() || at->is_number_unsigned())) return std::nullopt;
    AppLogEvent e;
    e.kind = QString::fromStdString(kind->get<std::string>());
    if (!AppLogKind::known(e.kind)) return std::nullopt;
    if (count->is_number_unsigned()) {
        // A count must be at least 1. One too large for int is lowered to the limit, so 3000000000
        // is read as 2147483647 and the event is kept.
        const auto c = count->get<quint64>();
        if (c == 0) return std::nullopt;
        e.count = c > quint64(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(c);
    } else {
        const auto c = count->get<qint64>();
        if (c <= 0) return std::nullopt;
        e.count = c > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(c);
    }
    e.at = at->is_number_unsigned() ? qint64(std::min<quint64>(at->get<quint64>(), quint64(std::numeric_limits<qint64>::max())))
                                    : at->get<qint64>();
    // The same limits as in add() apply, so that a stored event and a new one with the same text
    // compare equal in sameEvent().
    e.msg = AppLog::clip(QString::fromStdString(msg->get<std::string>()), AppLog::kMaxMsg);
    e.where = AppLog::clip(QString::fromStdString(where->get<std::string>()), AppLog::kMaxWhere);
    return e;
}

// ---- stack traces ----

StackTrace StackTrace::parse(const QString &text) {
    static const QRegularExpression buildRx(QStringLiteral("build_id: '([^']*)'"));
    static const QRegularExpression numbered(QStringLiteral("^#\\d+\\s+(.*)$"));
    static const QRegularExpression memberFileLine(QStringLiteral("^(.*?)\\s*\\((.+?):(\\d+)(?::\\d+)?\\)$"));
    static const QRegularExpression fileLine(QStringLiteral("^(\\S+?):(\\d+)(?::\\d+)?$"));
    static const QRegularExpression jsFrame(QStringLiteral("^([^@\\s]*)@(.+?):(\\d+)(?::\\d+)?$"));
    static const QRegularExpression virtAddr(QStringLiteral("\\bvirt\\s+(?:0x)?([0-9a-fA-F]+)\\b"));
    static const QRegularExpression hexAddr(QStringLiteral("\\b0x([0-9a-fA-F]+)\\b"));

    StackTrace out;
    if (auto m = buildRx.match(text); m.hasMatch()) out.buildId = m.captured(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty()) continue;
        // This form goes first because the plain "file:line" pattern would also accept
        // "load@qrc:/a.qml:12:3" and take "load@qrc:/a.qml" as the file.
        if (auto m = jsFrame.match(line); m.hasMatch()) {
            out.frames.append({m.captured(2), m.captured(3).toInt(), m.captured(1)});
            continue;
        }
        QString rest = line;
        if (auto m = numbered.match(line); m.hasMatch()) rest = m.captured(1).trimmed();
        if (auto m = memberFileLine.match(rest); m.hasMatch()) {
            out.frames.append({m.captured(2), m.captured(3).toInt(), m.captured(1).trimmed()});
        } else if (auto m = fileLine.match(rest); m.hasMatch()) {
            out.frames.append({m.captured(1), m.captured(2).toInt(), {}});
        } else if (line.startsWith(QLatin1Char('#'))) {
            auto a = virtAddr.match(rest);
            if (!a.hasMatch()) a = hexAddr.match(rest);
            bool ok = false;
            if (a.hasMatch()) {
                const quint64 address = a.captured(1).toULongLong(&ok, 16);
                if (ok) out.addresses.append(address);
            }
        }
    }
    return out;
}

// Takes at most 32 frames. skip counts from the innermost, so the default of 1 leaves out
// capture() itself; a skip beyond the depth gives an empty trace.
StackTrace StackTrace::capture(int skip) {
    void *buffer[32];
    const int n = ::backtrace(buffer, 32);
    StackTrace out;
    for (int i = std::max(0, skip); i < n; ++i) out.addresses.append(quint64(reinterpret_cast<quintptr>(buffer[i])));
    return out;
}

// ---- the log ----

AppLog::AppLog() = default;
AppLog::~AppLog() = default;

QString AppLog::clip(const QString &text, int n) {
    if (text.size() <= n) return text;
    int cut = n;
    // With n = 3, a text of "ab" plus an emoji would be cut between the two halves of its
    // surrogate pair, so only "ab" is kept.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

// Maps a source or resource path to a "lib/" path: "src/base/tasks.cpp" becomes
// "lib/base/tasks.cpp". An empty result means the file is not the app's own, which whereFrom()
// relies on.
QString AppLog::libPath(const QString &file) {
    const QString sourceDir = QStringLiteral(QUNO_SOURCE_DIR "/src/");
    // "/src/" alone has five characters, so the length test turns this prefix off when no
    // directory stands before it.
    if (sourceDir.size() > 5 && file.startsWith(sourceDir)) return QStringLiteral("lib/") + file.mid(sourceDir.size());
    if (file.startsWith(QLatin1String("src/"))) return QStringLiteral("lib/") + file.mid(4);
    if (file.startsWith(QLatin1String("qrc:/"))) return QStringLiteral("lib/") + file.mid(5);
    if (file.startsWith(QLatin1String(":/"))) return QStringLiteral("lib/") + file.mid(2);
    return {};
}

QString AppLog::whereFrom(const std::optional<StackTrace> &stack) {
    if (!stack) return {};
    auto frameText = [](const StackFrame &f, const QString &file) {
        QString out = file;
        if (f.line > 0) out += QLatin1Char(':') + QString::number(f.line);
        if (!f.member.isEmpty()) out += QLatin1Char(' ') + f.member;
        return out;
    };
    for (const StackFrame &f : stack->frames) {
        const QString own = libPath(f.file);
        if (!own.isEmpty()) return frameText(f, own);
    }
    for (const StackFrame &f : stack->frames) {
        if (f.file.isEmpty()) continue;
        QString file = f.file;
        // A local file address is shortened to its last part, which leaves the directories out of
        // the log.
        if (file.startsWith(QLatin1String("file:"))) file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        return frameText(f, file);
    }
    if (stack->addresses.isEmpty()) return {};
    QStringList parts;
    if (!stack->buildId.isEmpty()) parts << QStringLiteral("build ") + stack->buildId;
    parts << QStringLiteral("virt");
    // At most three addresses are named, in hex without a prefix.
    for (qsizetype i = 0; i < stack->addresses.size() && i < 3; ++i) parts << QString::number(stack->addresses[i], 16);
    return parts.join(QLatin1Char(' '));
}

// Reduces the address to its 12 hex digits and joins the six pairs with an optional separator, so
// one pattern finds "00:1a:2b...", "00-1A-2B...", "001a2b..." and the colon escaped once or twice.
// Any other number of digits gives no pattern.
std::optional<QRegularExpression> AppLog::macForms(const QString &mac) {
    QString digits;
    for (QChar c : mac)
        if (c.isDigit() && c.unicode() < 128) digits += c;
        else if ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            digits += c;
    if (digits.size() != 12) return std::nullopt;
    QStringList pairs;
    for (int i = 0; i < 12; i += 2) pairs << digits.mid(i, 2);
    QRegularExpression re(pairs.join(QStringLiteral("(?:[:.\\-]|%3a|%253a)?")), QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid()) return std::nullopt;
    return re;
}

// Builds one alternation of every spelling a value may have in a message: as given,
// percent-decoded in both ways, and each of these encoded in three ways. Forms under three
// characters are left out, since "ab" would also hit the middle of ordinary words.
std::optional<QRegularExpression> AppLog::credForms(const QStringList &values) {
    QStringList forms;
    auto collect = [&](const QString &form) {
        for (const QString &f : {form, encodeComponent(form), encodeQueryComponent(form), encodeFull(form)})
            if (f.size() >= 3 && !forms.contains(f)) forms << f;
    };
    for (const QString &value : values) {
        if (value.size() < 3) continue;
        collect(value);
        if (auto d = percentDecode(value, false)) collect(*d);
        if (auto d = percentDecode(value, true)) collect(*d);
    }
    if (forms.isEmpty()) return std::nullopt;
    // Alternation takes the first branch that matches, so longer forms must come first; with "abc"
    // ahead of "abc%20d", the tail "%20d" would remain.
    std::stable_sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QStringList escaped;
    // The values are free text, and a dot or bracket in them must match literally.
    for (const QString &f : forms) escaped << QRegularExpression::escape(f);
    QRegularExpression re(escaped.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid()) return std::nullopt;
    re.optimize();
    return re;
}

// Compiling the patterns is costly and clean() runs twice for each add(), so they are rebuilt only
// when the secrets changed. Without a provider both patterns stay unset.
void AppLog::refreshSecrets() {
    if (!m_secrets) return;
    const AppLogSecrets now = m_secrets();
    if (m_seen && *m_seen == now) return;
    m_seen = now;
    m_macPattern = macForms(now.mac);
    m_credPattern = credForms({now.username, now.password});
}

QString AppLog::clean(const QString &text) {
    refreshSecrets();
    QString out = text;
    // The secrets go before the addresses and the space folding. A password containing a quote
    // would end the address match early and leave its tail behind, and one with two spaces in a
    // row would no longer match once they were folded.
    if (m_macPattern) out.replace(*m_macPattern, QStringLiteral("<mac>"));
    if (m_credPattern) out.replace(*m_credPattern, QStringLiteral("*"));
    out.replace(urlRx(), QStringLiteral("<url>"));
    out = cleanFixed(out);
    out.replace(spaceRx(), QStringLiteral(" "));
    return out.trimmed();
}

QString AppLog::cleanFixed(const QString &text) {
    QString out = text;
    out.replace(xtreamPathRx(), QStringLiteral("/\\1/*/*/"));
    out.replace(jsonCredRx(), QString());
    out.replace(mapCredRx(), QString());
    out.replace(credRx(), QString());
    out.replace(macRx(), QStringLiteral("<mac>"));
    return out;
}

void AppLog::add(const QString &kind, const QString &msg, const std::optional<StackTrace> &stack, const QString &where) {
    try {
        AppLogEvent event;
        event.kind = AppLogKind::known(kind) ? kind : AppLogKind::App;
        // Redact first, then clip: clipping could cut a secret in half, and the remaining piece
        // would not match its pattern.
        event.msg = clip(clean(msg), kMaxMsg);
        event.where = clip(clean(where.isEmpty() ? whereFrom(stack) : where), kMaxWhere);
        // Comes before the queue is consulted, so repeats and events that find the queue full are
        // still printed.
        diag(QLatin1Char('[') + event.kind + QStringLiteral("] ") + event.msg + QStringLiteral(" @ ") + event.where);
        for (AppLogEvent &held : m_events) {
            if (sameEvent(held, event)) {
                // A repeat changes only the count and keeps the first time. It marks the queue
                // dirty and leaves the writing to persist() or the next new event, so a
                // fast-repeating error does not write each time.
                held.count = saturatedSum(held.count, 1);
                m_dirty = true;
                return;
            }
        }
        // Checked after the search for repeats, so events already held go on counting in a full
        // queue.
        if (m_events.size() >= kMaxEvents) return;  // a full queue keeps its oldest events
        event.at = Clock::get().nowMs() / 1000;
        event.count = 1;
        m_events.append(std::move(event));
        write();
    } catch (...) {
    }
}

void AppLog::addError(std::exception_ptr error, const std::optional<StackTrace> &stack, const QString &where) {
    QString kind = AppLogKind::App;
    QString message;
    try {
        // Rethrowing lets the catch clauses sort the error by type. The two platform errors must
        // stand before std::exception, their base, or they would be recorded as app errors. A null
        // pointer falls through to "unknown error".
        if (error) std::rethrow_exception(error);
        message = QStringLiteral("unknown error");
    } catch (const PlatformCallError &e) {
        kind = AppLogKind::Native;
        message = QString::fromUtf8(e.what());
        if (message.isEmpty()) message = demangle(typeid(e).name());
    } catch (const MissingPlatformImplementation &e) {
        kind = AppLogKind::Native;
        message = QString::fromUtf8(e.what());
        if (message.isEmpty()) message = demangle(typeid(e).name());
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
        if (message.isEmpty()) message = demangle(typeid(e).name());
    } catch (...) {
        // Something thrown that is not a std::exception has no message, so its type name serves:
        // throwing 5 is recorded as "int".
        const std::type_info *type = abi::__cxa_current_exception_type();
        message = type ? demangle(type->name()) : QStringLiteral("unknown error");
    }
    add(kind, message, stack, where);
}

void AppLog::write() {
    m_dirty = false;
    // Until attach() supplies a writer the queue lives in memory only.
    if (!m_writer) return;
    try {
        QString text;
        // An empty queue is written as an empty text, not as "[]".
        if (!m_events.isEmpty()) {
            json array = json::array();
            for (const AppLogEvent &e : m_events) array.push_back(e.toJson());
            text = QString::fromStdString(array.dump(-1, ' ', false, json::error_handler_t::replace));
        }
        m_writer(text);
    } catch (...) {
    }
}

void AppLog::persist() {
    if (m_dirty) write();
}

// Adds the counts when the event is already held, so 3 stored and 2 early repeats become 5, and
// keeps the held time. An event that is new to a full queue is dropped.
void AppLog::merge(const AppLogEvent &event) {
    for (AppLogEvent &held : m_events) {
        if (sameEvent(held, event)) {
            held.count = saturatedSum(held.count, event.count);
            return;
        }
    }
    if (m_events.size() < kMaxEvents) m_events.append(event);
}

void AppLog::attach(QueueWriter writer, const QString &stored) {
    try {
        const bool early = !m_events.isEmpty();
        // Early events are set aside so that the stored ones, which are older, enter first. With
        // 29 stored and 3 new early events only the first of the three still fits.
        QList<AppLogEvent> aside = std::move(m_events);
        m_events.clear();
        if (!stored.isEmpty()) {
            try {
                const json value = parseGuardedJson(stored.toStdString());
                if (value.is_array()) {
                    for (const json &element : value)
                        if (auto e = AppLogEvent::fromJson(element)) merge(*e);
                }
            } catch (...) {
            }
        }
        for (const AppLogEvent &e : aside) merge(e);
        m_writer = std::move(writer);
        // Also runs when only a stored text existed, which replaces skipped or clipped entries by
        // what was really kept. With nothing on either side no write happens.
        if (early || !stored.isEmpty()) write();
    } catch (...) {
    }
}

// ---- error hooks ----

namespace {
// thread is the one that called installErrorHooks(); the log is touched directly only from there.
struct Hooks {
    AppLog *log = nullptr;
    QtMessageHandler previousHandler = nullptr;
    std::terminate_handler previousTerminate = nullptr;
    QThread *thread = nullptr;
};
Hooks &hooks() {
    static Hooks h;
    return h;
}
// Stops recursion on each thread: a Qt message raised while another is being recorded goes to the
// previous handler without being recorded.
thread_local bool inHook = false;

bool fromQml(const QMessageLogContext &context, const QString &message) {
    const QString file = QString::fromUtf8(context.file ? context.file : "");
    if (file.endsWith(QLatin1String(".qml")) || file.endsWith(QLatin1String(".js")) || file.endsWith(QLatin1String(".mjs")))
        return true;
    // The place may stand only in the text, as in "qrc:/A.qml:7:3: x is not defined", so the
    // message start is checked when the context names no script file.
    static const QRegularExpression qmlError(QStringLiteral("^\\S+\\.(?:qml|m?js):\\d+(?::\\d+)?: "));
    return qmlError.match(message).hasMatch();
}

void recordOnMainLoop(const QString &message, const StackTrace &stack) {
    Hooks &h = hooks();
    if (!h.log) return;
    if (QThread::currentThread() == h.thread) {
        h.log->add(AppLogKind::App, message, stack);
        return;
    }
    if (auto *app = QCoreApplication::instance()) {
        // The message and stack are copied into the queued call. The log is looked up again when
        // it runs, since the hooks may have been removed by then. Without an application object
        // the message is not recorded.
        QMetaObject::invokeMethod(app, [message, stack] {
            if (hooks().log) hooks().log->add(AppLogKind::App, message, stack);
        }, Qt::QueuedConnection);
    }
}

void messageHook(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    Hooks &h = hooks();
    if (!inHook && h.log) {
        inHook = true;
        const bool error = type == QtCriticalMsg || type == QtFatalMsg;
        // Critical and fatal messages count whatever their origin, warnings only when they come
        // from QML or JavaScript.
        if (error || (type == QtWarningMsg && fromQml(context, message))) {
            StackTrace stack;
            if (context.file && *context.file)
                stack.frames.append({QString::fromUtf8(context.file), context.line,
                                     QString::fromUtf8(context.function ? context.function : "")});
            recordOnMainLoop(message, stack);
        }
        inHook = false;
    }
    if (h.previousHandler) h.previousHandler(type, context, message);
}

void terminateHook() {
    Hooks &h = hooks();
    // On another thread nothing is recorded, because the log belongs to its own. capture(2) leaves
    // out the capture and this hook; without an active exception addError() notes "unknown error".
    if (h.log && !inHook && QThread::currentThread() == h.thread) {
        inHook = true;
        h.log->addError(std::current_exception(), StackTrace::capture(2));
        inHook = false;
    }
    if (h.previousTerminate) h.previousTerminate();
    // A terminate handler must not return, so this covers a previous handler that does.
    std::abort();
}
} // namespace

void installErrorHooks(AppLog &log) {
    Hooks &h = hooks();
    const bool first = h.log == nullptr;
    h.log = &log;
    h.thread = QThread::currentThread();
    // A second call only switches the log and thread. Installing again would save messageHook as
    // its own previous handler, and it would then call itself without end.
    if (first) {
        h.previousHandler = qInstallMessageHandler(messageHook);
        h.previousTerminate = std::set_terminate(terminateHook);
    }
    setTaskErrorSink([](const QString &place, std::exception_ptr error) {
        if (hooks().log) hooks().log->addError(error, std::nullopt, place);
    });
}

void removeErrorHooks() {
    Hooks &h = hooks();
    // Without this check, a call with no hooks installed would replace the current handlers by
    // null ones. The record is cleared last because the lines before still read the saved
    // handlers.
    if (!h.log) return;
    qInstallMessageHandler(h.previousHandler);
    std::set_terminate(h.previousTerminate);
    setTaskErrorSink({});
    h = Hooks{};
}

// body is taken by value so that it lives in the coroutine frame across suspensions. log is a
// reference and must outlive the task.
QCoro::Task<> guardErrors(AppLog &log, std::function<QCoro::Task<>()> body) {
    try {
        co_await body();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log.addError(error);
        qDebug().noquote() << QStringLiteral("Unhandled Exception: ") + describeException(error) + QLatin1Char('\n');
    }
}

QString playErrorLog(const QString &detail, std::optional<bool> online, const QString &code) {
    QString out = QStringLiteral("play_error ");
    // A known connection means the stream itself failed, hence "unavailable" for true. Detail
    // "timeout", online false and code "E1" give "play_error offline (E1): timeout".
    out += !online ? QStringLiteral("unknown") : *online ? QStringLiteral("unavailable") : QStringLiteral("offline");
    out += QStringLiteral(" (") + code + QLatin1Char(')');
    if (!detail.isEmpty()) out += QStringLiteral(": ") + detail;
    return out;
}
