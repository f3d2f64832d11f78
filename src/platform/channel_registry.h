#pragma once
// The app's end of the native channels: which host serves which channel and
// view type. A call to a channel that nobody serves fails as unserved, which
// is all the desktop ever sees. Start-up installs one registry as the
// messenger; tests serve channels with scripted hosts.

#include "player/method_channel.h"

#include <QHash>
#include <QList>
#include <QStringList>

class ChannelHost {
public:
    virtual ~ChannelHost() = default;
    virtual QCoro::Task<QVariant> handle(QString channel, QString method, QVariant arguments) = 0;
    virtual QCoro::Task<int> createView(QString viewType, QVariantMap arguments) = 0;
    virtual void disposeView(int viewId) = 0;
};

class ChannelRegistry final : public ChannelMessenger {
public:
    ChannelRegistry() = default;
    ~ChannelRegistry() override;

    // Hosts are not owned; a host must withdraw (or the registry go) before it dies.
    void serve(const QString &channel, ChannelHost *host);
    void serveView(const QString &viewType, ChannelHost *host);
    void withdraw(ChannelHost *host);
    bool served(const QString &channel) const { return m_channels.contains(channel); }

    // Installs this registry as the messenger until it goes (or uninstall).
    void install() { ChannelMessenger::install(this); }

    QCoro::Task<QVariant> send(QString channel, QString method, QVariant arguments) override;
    QCoro::Task<int> createView(QString viewType, QVariantMap arguments) override;
    void disposeView(int viewId) override;

    // Every call asked, served or not, as "channel method", in order.
    QStringList order() const { return m_order; }

private:
    QHash<QString, ChannelHost *> m_channels;
    QHash<QString, ChannelHost *> m_views;
    QHash<int, ChannelHost *> m_viewHosts;
    QStringList m_order;
};
