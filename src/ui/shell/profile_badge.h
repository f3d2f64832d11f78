/*
 * Keeps the avatar's initial and colours as plain members that rebuild() refreshes together, so
 * one signal serves all three properties.
 */
#pragma once
// The current profile as the header's avatar shows it.

#include "ui/shell/session_view.h"

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ProfileBadge : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
public:
    using SessionView::SessionView;
    QString initial() const { return m_initial; }
    QColor color() const { return m_color; }
    QColor ink() const { return m_ink; }

protected:
    void rebuild() override;

private:
    QString m_initial;
    // Until a rebuild finds a session, these match what profile_avatar gives for colour index 0.
    QColor m_color = QColor::fromRgba(0xFFFFE000);
    QColor m_ink = QColor::fromRgba(0xFF080808);
};
