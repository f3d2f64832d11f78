/*
 * Routes named calls both ways between the program and its native side. Outgoing calls go to the
 * installed messenger, or to a built-in one that refuses them; incoming calls are looked up by
 * channel name in one table of handlers shared by all MethodChannel objects.
 */
#include "player/method_channel.h"

#include <QHash>

namespace {
class Unserved final : public ChannelMessenger {
public:
    QCoro::Task<QVariant> send(QString channel, QString method, QVariant) override {
        // Thrown inside a coroutine, so the caller meets it on awaiting the task; the co_return
        // after it is what makes this function a coroutine.
        throw unservedChannel(channel, method);
        co_return QVariant();
    }
    QCoro::Task<int> createView(QString viewType, QVariantMap) override {
        throw unservedChannel(viewType, QStringLiteral("create"));
        co_return 0;
    }
    void disposeView(int) override {}
};

Unserved &unserved() {
    static Unserved u;
    return u;
}
ChannelMessenger *g_messenger = nullptr;

QHash<QString, ChannelHandler> &handlers() {
    static QHash<QString, ChannelHandler> h;
    return h;
}
} // namespace

ChannelCallError unservedChannel(const QString &channel, const QString &method) {
    return ChannelCallError(QStringLiteral("unserved"),
                            QStringLiteral("%1 is not served here (%2)").arg(channel, method));
}

// Looked up at each call, so channels created before an install use the new messenger, and
// installing null returns to refusing.
ChannelMessenger &ChannelMessenger::get() { return g_messenger ? *g_messenger : unserved(); }
void ChannelMessenger::install(ChannelMessenger *messenger) { g_messenger = messenger; }

QCoro::Task<QVariant> MethodChannel::invoke(QString method, QVariant arguments) const {
    // The name is passed by value, so the task doesn't depend on this MethodChannel, which may be
    // a temporary.
    return ChannelMessenger::get().send(m_name, std::move(method), std::move(arguments));
}

void MethodChannel::setMethodCallHandler(ChannelHandler handler) const {
    if (handler)
        handlers().insert(m_name, std::move(handler));
    else
        handlers().remove(m_name);
}

bool MethodChannel::hasHandler(const QString &channel) { return handlers().contains(channel); }

QCoro::Task<QVariant> MethodChannel::deliver(QString channel, QString method, QVariant arguments) {
    const auto it = handlers().constFind(channel);
    if (it == handlers().constEnd())
        throw ChannelCallError(QStringLiteral("no_handler"), QStringLiteral("nothing listens on ") + channel);
    // A copy: the handler may replace itself while it runs.
    ChannelHandler handler = *it;
    QVariant reply = co_await handler(std::move(method), std::move(arguments));
    co_return reply;
}
