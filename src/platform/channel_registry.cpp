/*
 * Routes channel calls and view creation to the host registered under the name, noting each
 * request in m_order before the lookup. A created view's id is then tied to its host, so disposal
 * needs only the id.
 */
#include "platform/channel_registry.h"

ChannelRegistry::~ChannelRegistry() {
    // A registry installed after this one stays the messenger.
    if (&ChannelMessenger::get() == this) ChannelMessenger::install(nullptr);
}

void ChannelRegistry::serve(const QString &channel, ChannelHost *host) { m_channels.insert(channel, host); }
void ChannelRegistry::serveView(const QString &viewType, ChannelHost *host) { m_views.insert(viewType, host); }

// Matches by host, not by name, since one host may serve several. Dropping its view ids too keeps
// a later disposeView from reaching a host that is gone.
void ChannelRegistry::withdraw(ChannelHost *host) {
    for (auto *map : {&m_channels, &m_views})
        for (auto it = map->begin(); it != map->end();) it = it.value() == host ? map->erase(it) : std::next(it);
    for (auto it = m_viewHosts.begin(); it != m_viewHosts.end();)
        it = it.value() == host ? m_viewHosts.erase(it) : std::next(it);
}

QCoro::Task<QVariant> ChannelRegistry::send(QString channel, QString method, QVariant arguments) {
    m_order.append(channel + u' ' + method);
    ChannelHost *host = m_channels.value(channel);
    if (!host) throw unservedChannel(channel, method);
    QVariant reply = co_await host->handle(std::move(channel), std::move(method), std::move(arguments));
    co_return reply;
}

QCoro::Task<int> ChannelRegistry::createView(QString viewType, QVariantMap arguments) {
    m_order.append(viewType + QStringLiteral(" <view>"));
    ChannelHost *host = m_views.value(viewType);
    if (!host) throw unservedChannel(viewType, QStringLiteral("create"));
    const int id = co_await host->createView(std::move(viewType), std::move(arguments));
    m_viewHosts.insert(id, host);
    co_return id;
}

void ChannelRegistry::disposeView(int viewId) {
    // take() forgets the id first, so disposing twice or with an unknown id does nothing.
    if (ChannelHost *host = m_viewHosts.take(viewId)) host->disposeView(viewId);
}
