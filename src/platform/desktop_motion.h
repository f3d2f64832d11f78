#pragma once
// Follows a Linux desktop's animation setting (the accessibility switch that
// turns animations off) through the settings portal on the session bus, and
// hands it to the views' ambient-motion rule. Without a portal, or when it
// does not know the setting, animations stay on.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

class DesktopMotion : public QObject {
    Q_OBJECT
public:
    explicit DesktopMotion(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // The portal's value of the setting (a bool, maybe wrapped in variants).
    static std::optional<bool> animationsEnabled(const QVariant &value);

signals:
    void settled();  // the first answer of the portal, or its failure, came in

private slots:
    void settingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void apply(const QVariant &value);
    QDBusConnection m_bus;
};
