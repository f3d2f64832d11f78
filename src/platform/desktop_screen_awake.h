#pragma once
// Keeps a Linux desktop's display awake while a video plays, through the
// freedesktop screen-saver inhibit call on the session bus. The inhibit lives
// as long as our bus connection, so a crash of the app never leaves it held.

#include "player/screen_awake.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class DesktopScreenAwake : public QObject, public ScreenAwake {
    Q_OBJECT
public:
    explicit DesktopScreenAwake(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DesktopScreenAwake() override;

    void setAwake(bool on) override;
    // Whether an inhibit is held now (its cookie is known).
    bool inhibited() const { return m_cookie.has_value(); }

signals:
    void settled();  // every call asked so far has been answered

private:
    void sync();

    QDBusConnection m_bus;
    bool m_want = false;
    bool m_pending = false;
    bool m_refused = false;
    std::optional<uint> m_cookie;
};
