/*
 * Answers channel calls from scripts: handle() logs the call, picks a script by method name alone,
 * then replies, throws or parks the call. A parked call waits on a latch in a queue per method,
 * which answerHeld() and failHeld() empty oldest first. Calls can outlive the host, so what they
 * need after a wait is shared with them.
 */
#include "platform/scripted_host.h"

#include "base/clock.h"
#include "base/latch.h"

struct ScriptedHost::Pending {
    Latch latch;
    QVariant value;
    QString failure;  // empty: answered
};

ScriptedHost::ScriptedHost(ChannelRegistry &registry, QStringList channels, QStringList viewTypes)
    : m_registry(registry) {
    for (const auto &c : channels) registry.serve(c, this);
    for (const auto &v : viewTypes) registry.serveView(v, this);
}

ScriptedHost::~ScriptedHost() {
    *m_alive = false;
    // Withdrawn before the held calls are released, so a caller that retries at once finds the
    // channel unserved, not this dying host.
    m_registry.withdraw(this);
    // Calls still held fail, so no awaiter is left hanging.
    for (auto &[method, queue] : m_held)
        for (auto &p : queue) {
            p->failure = QStringLiteral("host_gone");
            p->latch.set();
        }
}

int ScriptedHost::held(const QString &method) const {
    const auto it = m_held.find(method);
    return it == m_held.end() ? 0 : int(it->second.size());
}

void ScriptedHost::answerHeld(const QString &method, const QVariant &value) {
    // Adds an empty queue for a method never held, which held() still counts as 0.
    auto &queue = m_held[method];
    if (queue.empty()) return;
    // The shared copy keeps the entry alive once it leaves the queue.
    auto p = queue.front();
    queue.pop_front();
    p->value = value;
    p->latch.set();
}

void ScriptedHost::failHeld(const QString &method, const QString &code) {
    auto &queue = m_held[method];
    if (queue.empty()) return;
    auto p = queue.front();
    queue.pop_front();
    p->failure = code;
    p->latch.set();
}

QStringList ScriptedHost::methods(const QString &channel) const {
    QStringList out;
    for (const auto &c : calls)
        if (channel.isEmpty() || c.channel == channel) out.append(c.method);
    return out;
}

QList<ScriptedHost::Call> ScriptedHost::callsOf(const QString &method) const {
    QList<Call> out;
    for (const auto &c : calls)
        if (c.method == method) out.append(c);
    return out;
}

QCoro::Task<QVariant> ScriptedHost::callApp(QString channel, QString method, QVariant arguments) {
    return MethodChannel::deliver(std::move(channel), std::move(method), std::move(arguments));
}

// One-time scripts go first. With scriptOnce(fail) and script(reply(5)) on a method, the first
// call throws and later ones return 5.
QCoro::Task<QVariant> ScriptedHost::handle(QString channel, QString method, QVariant arguments) {
    Call call{channel, method, arguments};
    calls.append(call);
    Script s;
    if (auto it = m_once.find(method); it != m_once.end() && !it->second.empty()) {
        s = std::move(it->second.front());
        it->second.pop_front();
    } else if (auto lasting = m_scripts.find(method); lasting != m_scripts.end()) {
        s = lasting->second;
    }
    if (s.kind == Script::Hold) {
        auto p = std::make_shared<Pending>();
        m_held[method].push_back(p);
        // The host may be gone after this wait, so only p and the frame's own method are read.
        co_await p->latch;
        if (!p->failure.isEmpty()) throw ChannelCallError(p->failure, method + QStringLiteral(" failed"));
        co_return p->value;
    }
    if (s.delayMs > 0) {
        // The copied flag outlives the host, which may be destroyed during the sleep.
        auto alive = m_alive;
        co_await sleepMs(s.delayMs);
        if (!*alive) throw ChannelCallError(QStringLiteral("host_gone"), method + QStringLiteral(" failed"));
    }
    if (s.kind == Script::Fail) throw ChannelCallError(s.code, method + QStringLiteral(" failed"));
    co_return s.compute ? s.compute(call) : s.value;
}

QCoro::Task<int> ScriptedHost::createView(QString viewType, QVariantMap arguments) {
    if (m_failViews) throw ChannelCallError(QStringLiteral("failed"), QStringLiteral("view failed"));
    // Ids count up from 1000; a refused creation uses none up.
    const int id = m_nextView++;
    views.append(View{id, viewType, arguments});
    co_return id;
}

void ScriptedHost::disposeView(int viewId) {
    // The entry stays in views, marked, so a test can still inspect it.
    for (auto &v : views)
        if (v.id == viewId) v.disposed = true;
}
