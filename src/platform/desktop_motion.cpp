#include "platform/desktop_motion.h"

#include "ui/shell/hero_text.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");
} // namespace

DesktopMotion::DesktopMotion(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {
    // The change signal's value arrives as this type.
    qRegisterMetaType<QDBusVariant>();
    // By path and interface only: a filter on the portal's name would drop the
    // changes that come before the bus has told us who owns that name.
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError()) apply(reply.value().variant());
        emit settled();
    });
}

std::optional<bool> DesktopMotion::animationsEnabled(const QVariant &value) {
    QVariant v = value;
    // Older portals wrap the value once more.
    for (int depth = 0; depth < 4 && v.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = qvariant_cast<QDBusVariant>(v).variant();
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

void DesktopMotion::apply(const QVariant &value) {
    if (const auto enabled = animationsEnabled(value)) setPlatformAnimationsOff(!*enabled);
}

void DesktopMotion::settingChanged(const QString &ns, const QString &key, const QDBusVariant &value) {
    if (ns == kNamespace && key == kKey) apply(value.variant());
}
