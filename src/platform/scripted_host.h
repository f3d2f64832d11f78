#pragma once
// An in-process native side for tests: it records every call in order and
// answers each method as scripted: a value (or one computed from the
// arguments), a failure, after a delay on the clock seam, or not at all until
// the test answers it. It can also call the app as the native side would.

#include "platform/channel_registry.h"

#include <QList>
#include <QVariant>

#include <deque>
#include <map>
#include <memory>

class ScriptedHost final : public ChannelHost {
public:
    struct Call {
        QString channel;
        QString method;
        QVariant arguments;
        QVariantMap args() const { return arguments.toMap(); }
    };
    struct Script {
        enum Kind { Reply, Fail, Hold } kind = Reply;
        QVariant value;                              // Reply
        std::function<QVariant(const Call &)> compute;  // Reply, when set
        QString code = QStringLiteral("failed");     // Fail
        qint64 delayMs = 0;                          // Reply and Fail

        static Script reply(QVariant v) { Script s; s.value = std::move(v); return s; }
        static Script replyWith(std::function<QVariant(const Call &)> fn) { Script s; s.compute = std::move(fn); return s; }
        static Script fail(QString code = QStringLiteral("failed")) { Script s; s.kind = Fail; s.code = std::move(code); return s; }
        static Script hold() { Script s; s.kind = Hold; return s; }
        Script after(qint64 ms) && { delayMs = ms; return std::move(*this); }
    };

    // Serves `channels` (and `viewTypes`) on the registry until it goes.
    ScriptedHost(ChannelRegistry &registry, QStringList channels, QStringList viewTypes = {});
    ~ScriptedHost() override;

    // The answer of `method` from now on; unscripted methods answer nothing (a null value).
    void script(const QString &method, Script s) { m_scripts[method] = std::move(s); }
    // One answer used before the lasting one, in the order given.
    void scriptOnce(const QString &method, Script s) { m_once[method].push_back(std::move(s)); }

    // Held calls: how many wait, and answering or failing the oldest one.
    int held(const QString &method) const;
    void answerHeld(const QString &method, const QVariant &value = QVariant());
    void failHeld(const QString &method, const QString &code = QStringLiteral("failed"));

    // Calls the app on `channel` as the native side would.
    QCoro::Task<QVariant> callApp(QString channel, QString method, QVariant arguments = QVariant());

    QList<Call> calls;
    // "method" per call, in order; `channel` empty: all channels.
    QStringList methods(const QString &channel = QString()) const;
    QList<Call> callsOf(const QString &method) const;

    // Views made: their type and creation arguments, and those disposed.
    struct View {
        int id;
        QString viewType;
        QVariantMap arguments;
        bool disposed = false;
    };
    QList<View> views;
    void failViews(bool fail) { m_failViews = fail; }

    QCoro::Task<QVariant> handle(QString channel, QString method, QVariant arguments) override;
    QCoro::Task<int> createView(QString viewType, QVariantMap arguments) override;
    void disposeView(int viewId) override;

private:
    struct Pending;
    ChannelRegistry &m_registry;
    std::map<QString, Script> m_scripts;
    std::map<QString, std::deque<Script>> m_once;
    std::map<QString, std::deque<std::shared_ptr<Pending>>> m_held;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_failViews = false;
    int m_nextView = 1000;
};
