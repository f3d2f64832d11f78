#pragma once
// Named method channels to the host application's native side (Android and
// television hosts), and its native views. Calls carry a method name and an
// argument value and answer one value or fail; the native side may also call
// in on a channel. What carries the calls is installed by the platform layer;
// until then, and for every channel nobody serves, a call fails.

#include "base/app_log.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <functional>

inline const QString kLiveChannel = QStringLiteral("quno/live");
inline const QString kLiveVideoView = QStringLiteral("quno/live-video");
inline const QString kDeviceChannel = QStringLiteral("quno/device");
inline const QString kUpdateChannel = QStringLiteral("quno/update");

// A call the native side refused or could not be made at all ("unserved": no
// native side serves the channel).
class ChannelCallError : public PlatformCallError {
public:
    ChannelCallError(QString code, const QString &message)
        : PlatformCallError(message.toStdString()), m_code(std::move(code)) {}
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// What carries calls to the native side and creates its views.
class ChannelMessenger {
public:
    virtual ~ChannelMessenger() = default;
    virtual QCoro::Task<QVariant> send(QString channel, QString method, QVariant arguments) = 0;
    // A native view of `viewType` built with `arguments`; answers the platform view id.
    virtual QCoro::Task<int> createView(QString viewType, QVariantMap arguments) = 0;
    virtual void disposeView(int viewId) = 0;

    // The installed messenger; without one every call fails as unserved. Not owned.
    static ChannelMessenger &get();
    static void install(ChannelMessenger *messenger);
};

// Calls from the native side reach the handler of their channel.
using ChannelHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

class MethodChannel {
public:
    explicit MethodChannel(QString name) : m_name(std::move(name)) {}
    const QString &name() const { return m_name; }

    // Fails with ChannelCallError.
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = QVariant()) const;
    // Replaces the channel's handler of incoming calls; an empty one removes it.
    void setMethodCallHandler(ChannelHandler handler) const;

    // The host delivers a call from the native side; fails when no handler is set.
    static QCoro::Task<QVariant> deliver(QString channel, QString method, QVariant arguments);
    static bool hasHandler(const QString &channel);

private:
    QString m_name;
};

// An unserved channel's failure (the desktop, or a host without that channel).
ChannelCallError unservedChannel(const QString &channel, const QString &method);
