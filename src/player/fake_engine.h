#pragma once
// A stand-in for libmpv in tests: records every call, answers at once or when
// the test says so, and lets the test play the engine's events. A Player over a
// NativePlayer with this engine behaves as a desktop player without libmpv.

#include "player/engine.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>

class Latch;
class Player;

class FakeEngine : public Engine {
public:
    FakeEngine();
    ~FakeEngine() override;

    // Every call of every fake engine, in order, as "<tag> <call>".
    static QStringList &journal();
    QString tag = QStringLiteral("engine");

    int setOption(const QString &name, const QString &value) override;
    bool initialize() override;
    void requestLogMessages(const QString &level) override;
    void observe(quint64 group, const QString &name) override;
    void unobserve(quint64 group) override;
    QCoro::Task<int> setProperty(QString name, QString value) override;
    QCoro::Task<EngineReply> command(QVariant args) override;
    QCoro::Task<std::optional<QVariant>> getProperty(QString name) override;
    QCoro::Task<> terminate() override;
    quintptr nativeHandle() const override { return 0; }

    // --- what the engine was told ---
    QList<std::pair<QString, QString>> options;
    QStringList calls;                     // "set pause=yes", "command loadfile ...", "get x"
    QHash<QString, QString> properties;    // last value set per property
    QString logLevel;
    bool initialized = false;
    bool terminated = false;

    // --- how it answers ---
    QSet<QString> refusedOptions{QStringLiteral("subs-fallback")};  // as libmpv 0.35
    QSet<QString> refusedProperties;
    QHash<QString, QVariant> readable;     // getProperty answers
    // When set, every call waits until completeNext()/completeAll().
    bool holdReplies = false;
    int pendingReplies() const { return int(m_held.size()); }
    void completeNext();
    void completeAll();

    // --- playing the engine's part ---
    quint64 groupOf(const QString &name) const { return m_observed.value(name, 0); }
    qint64 currentEntry() const { return m_entry; }
    // A property change as the engine would report it to the current observer.
    void emitProperty(const QString &name, const QVariant &value);
    void emitPropertyInGroup(quint64 group, const QString &name, const QVariant &value);
    void emitLog(const QString &prefix, const QString &level, const QString &text);
    void emitEndFile(int reason = 4, int error = -13);
    // The file starts: duration, first position, not idle.
    void emitPlaying(qint64 durationMs, qint64 positionMs = 0);

private:
    QCoro::Task<> gate();
    void record(const QString &call);
    void deliverEvent(EngineEvent e) { deliver(e); }

    QHash<QString, quint64> m_observed;
    qint64 m_entry = -1;     // appended, not yet ended
    bool m_started = false;
    qint64 m_entrySeq = 0;
    QList<std::shared_ptr<Latch>> m_held;
};

struct FakePlayer {
    std::shared_ptr<Player> player;
    FakeEngine *engine = nullptr;  // owned by the player's back end
};
// A Player whose back end is the libmpv one over a FakeEngine.
FakePlayer makeFakePlayer(const QString &tag = QStringLiteral("engine"));
