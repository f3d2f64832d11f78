#pragma once
// A session bus of the test's own (a dbus-daemon child), so the desktop's
// services can be stood in for without touching the machine's bus.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

class PrivateBus {
public:
    ~PrivateBus() { stop(); }
    // False when dbus-daemon is not installed; address() stays empty when it
    // started but never said where it listens.
    bool start() {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({"--session", "--nofork", "--print-address"});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000)) return false;
        if (m_daemon.waitForReadyRead(5000)) m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return true;
    }
    void stop() {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    const QString &address() const { return m_address; }
    QDBusConnection connect(const QString &name) const { return QDBusConnection::connectToBus(m_address, name); }

private:
    QProcess m_daemon;
    QString m_address;
};
