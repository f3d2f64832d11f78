#include "platform/desktop_screen_awake.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage call(const QString &method) { return QDBusMessage::createMethodCall(kService, kPath, kInterface, method); }
} // namespace

DesktopScreenAwake::DesktopScreenAwake(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

DesktopScreenAwake::~DesktopScreenAwake() {
    if (ScreenAwake::installed() == this) ScreenAwake::install(nullptr);
    if (m_cookie) {
        QDBusMessage m = call(QStringLiteral("UnInhibit"));
        m << *m_cookie;
        m_bus.send(m);
    }
}

void DesktopScreenAwake::setAwake(bool on) {
    if (on && !m_want) m_refused = false;  // a new lease asks again
    m_want = on;
    sync();
}

// One call in flight at a time; the answer runs sync() again, so a release
// asked while the inhibit was still on its way is carried out once it lands.
void DesktopScreenAwake::sync() {
    if (m_pending) return;
    if (m_want && !m_cookie && !m_refused) {
        QDBusMessage m = call(QStringLiteral("Inhibit"));
        m << QStringLiteral("Quno") << QStringLiteral("Playing video");
        m_pending = true;
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(m), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            m_pending = false;
            const QDBusPendingReply<uint> reply = *w;
            // No screen saver on the bus, or it refused: nothing is held and
            // playback goes on; the next lease asks again.
            if (reply.isError()) m_refused = true;
            else m_cookie = reply.value();
            sync();
        });
        return;
    }
    if (!m_want && m_cookie) {
        QDBusMessage m = call(QStringLiteral("UnInhibit"));
        m << *m_cookie;
        m_cookie.reset();
        m_pending = true;
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(m), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            m_pending = false;
            sync();
        });
        return;
    }
    emit settled();
}
