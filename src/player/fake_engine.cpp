/*
 * Imitates a media engine in memory, without decoding anything. Property, command and read calls
 * are recorded first, then pass the gate, and only then take effect or answer, so a test that
 * holds replies sees a call before its result. Loading and stopping keep track of one current
 * entry, whose start and stop events are delivered from inside those calls. The emit methods
 * deliver further events through the same sink.
 */
#include "player/fake_engine.h"

#include "base/latch.h"
#include "player/native_player.h"
#include "player/player.h"

#include <QVariantList>
#include <QVariantMap>

FakeEngine::FakeEngine() {
    // Readable from the start; other names answer nothing until a test inserts them.
    readable.insert(QStringLiteral("decoder-list"),
                    QVariantList{QVariantMap{{"codec", "h264"}, {"driver", "h264"}},
                                 QVariantMap{{"codec", "aac"}, {"driver", "aac"}}});
}

FakeEngine::~FakeEngine() = default;

namespace {
// Outside the coroutines (the GCC 12 rule in base/tasks.h).
QVariant entryReply(qint64 entry) {
    QVariantMap m;
    m.insert(QStringLiteral("playlist_entry_id"), entry);
    return m;
}
} // namespace

QStringList &FakeEngine::journal() {
    static QStringList j;
    return j;
}

void FakeEngine::record(const QString &call) {
    // The engine's own list keeps the bare call, the shared one puts the tag before it, so the
    // order of calls between two engines can be compared.
    calls.append(call);
    journal().append(tag + QLatin1Char(' ') + call);
}

QCoro::Task<> FakeEngine::gate() {
    // Read once as the call arrives: clearing the flag later doesn't release calls already held,
    // which still need completeNext().
    if (!holdReplies) co_return;
    auto latch = std::make_shared<Latch>();
    m_held.append(latch);
    co_await *latch;
}

void FakeEngine::completeNext() {
    if (m_held.isEmpty()) return;
    // Oldest first, and out of the list before it is set, so whatever set() resumes no longer
    // finds it among the pending ones.
    auto latch = m_held.takeFirst();
    latch->set();
}

void FakeEngine::completeAll() {
    while (!m_held.isEmpty()) completeNext();
}

int FakeEngine::setOption(const QString &name, const QString &value) {
    if (refusedOptions.contains(name)) return -5;
    options.append({name, value});
    return 0;
}

bool FakeEngine::initialize() {
    initialized = true;
    return true;
}

void FakeEngine::requestLogMessages(const QString &level) { logLevel = level; }

// One group per name: observing a name again replaces its group, and unobserving the old group
// then leaves the newer one in place.
void FakeEngine::observe(quint64 group, const QString &name) { m_observed.insert(name, group); }

void FakeEngine::unobserve(quint64 group) {
    for (auto it = m_observed.begin(); it != m_observed.end();) {
        if (it.value() == group) it = m_observed.erase(it);
        else ++it;
    }
}

QCoro::Task<int> FakeEngine::setProperty(QString name, QString value) {
    record(QStringLiteral("set %1=%2").arg(name, value));
    co_await gate();
    if (refusedProperties.contains(name)) co_return -5;
    properties.insert(name, value);
    // Loading alone starts nothing; setting this property does, whatever its value, and once per
    // entry. After a first loadfile the first set delivers StartFile with entry 1, a second set
    // delivers nothing.
    if (name == QLatin1String("playlist-pos") && m_entry >= 0 && !m_started) {
        m_started = true;
        EngineEvent e;
        e.kind = EngineEvent::Kind::StartFile;
        e.entryId = m_entry;
        deliver(e);
    }
    co_return 0;
}

QCoro::Task<EngineReply> FakeEngine::command(QVariant args) {
    QString name;
    QStringList parts;
    if (args.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = args.toMap();
        name = m.value("name").toString();
        // A map with name "loadfile", url "a", flags "append" and options {start: 5} is recorded
        // as "command loadfile a append start=5"; several options follow in key order.
        parts << name << m.value("url").toString() << m.value("flags").toString();
        const QVariantMap opts = m.value("options").toMap();
        for (auto it = opts.begin(); it != opts.end(); ++it) parts << it.key() + QLatin1Char('=') + it.value().toString();
    } else {
        for (const QVariant &v : args.toList()) parts << v.toString();
        name = parts.value(0);
    }
    record(QStringLiteral("command ") + parts.join(QLatin1Char(' ')));
    co_await gate();
    EngineReply reply;
    if (name == QLatin1String("loadfile")) {
        // Ids count up from 1. A load over an entry that hasn't ended replaces it without an
        // EndFile event.
        m_entry = ++m_entrySeq;
        m_started = false;
        reply.result = entryReply(m_entry);
    } else if (name == QLatin1String("stop")) {
        if (m_entry >= 0) {
            // The entry is cleared before the event goes out, so a sink that looks at the engine
            // finds no current entry and a nested stop ends nothing.
            const qint64 ended = m_entry;
            m_entry = -1;
            m_started = false;
            EngineEvent e;
            e.kind = EngineEvent::Kind::EndFile;
            e.entryId = ended;
            e.endReason = 2;  // stop
            deliver(e);
        }
    }
    co_return reply;
}

QCoro::Task<std::optional<QVariant>> FakeEngine::getProperty(QString name) {
    record(QStringLiteral("get ") + name);
    co_await gate();
    if (!readable.contains(name)) co_return std::nullopt;
    co_return readable.value(name);
}

QCoro::Task<> FakeEngine::terminate() {
    record(QStringLiteral("terminate"));
    terminated = true;
    co_return;
}

void FakeEngine::emitProperty(const QString &name, const QVariant &value) {
    const quint64 g = groupOf(name);
    // groupOf() answers 0 for an unknown name, so 0 can't serve as a real group here.
    if (g == 0) return;  // nobody observes it
    emitPropertyInGroup(g, name, value);
}

void FakeEngine::emitPropertyInGroup(quint64 group, const QString &name, const QVariant &value) {
    EngineEvent e;
    e.kind = EngineEvent::Kind::Property;
    e.group = group;
    e.name = name;
    e.value = value;
    deliver(e);
}

void FakeEngine::emitLog(const QString &prefix, const QString &level, const QString &text) {
    EngineEvent e;
    e.kind = EngineEvent::Kind::Log;
    e.prefix = prefix;
    e.level = level;
    e.text = text;
    deliver(e);
}

void FakeEngine::emitEndFile(int reason, int error) {
    if (m_entry < 0) return;
    EngineEvent e;
    e.kind = EngineEvent::Kind::EndFile;
    e.entryId = m_entry;
    e.endReason = reason;
    e.error = error;
    m_entry = -1;
    m_started = false;
    deliver(e);
}

void FakeEngine::emitPlaying(qint64 durationMs, qint64 positionMs) {
    // Milliseconds become seconds as mpv reports them: 90500 gives 90.5.
    emitProperty(QStringLiteral("duration"), double(durationMs) / 1000.0);
    emitProperty(QStringLiteral("time-pos"), double(positionMs) / 1000.0);
    emitProperty(QStringLiteral("core-idle"), false);
    emitProperty(QStringLiteral("paused-for-cache"), false);
}

FakePlayer makeFakePlayer(const QString &tag) {
    auto engine = std::make_unique<FakeEngine>();
    engine->tag = tag;
    // Taken before the move below, which leaves the unique pointer empty.
    FakeEngine *raw = engine.get();
    auto backend = std::make_shared<NativePlayer>(std::move(engine));
    return FakePlayer{std::make_shared<Player>(backend), raw};
}
