#pragma once
// The focus choreography of the section frame: into the side menu and back to
// where the viewer was, up from the menu's first entry to the profile button
// and back down. The menu is expanded exactly while it holds the focus.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class ShellFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The side menu's group (none in phone portrait).
    Q_PROPERTY(QQuickItem *menu READ menu WRITE setMenu NOTIFY menuChanged)
    // The header's profile button (none in phone portrait).
    Q_PROPERTY(QQuickItem *profileButton READ profileButton WRITE setProfileButton NOTIFY profileButtonChanged)
    // The current section, -1 on the detail pages.
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
public:
    explicit ShellFocus(QObject *parent = nullptr);

    QQuickItem *menu() const { return m_menu; }
    void setMenu(QQuickItem *menu);
    QQuickItem *profileButton() const { return m_profile; }
    void setProfileButton(QQuickItem *button);
    int current() const { return m_current; }
    void setCurrent(int section);
    bool expanded() const { return m_expanded; }
    QQuickItem *lastContent() const { return m_lastContent; }

    // The menu's entries register themselves, in menu order.
    Q_INVOKABLE void addEntry(int section, QQuickItem *entry);
    Q_INVOKABLE void removeEntry(QQuickItem *entry);

    // Into the menu, on the current section's entry (home's when none); false
    // when there is no menu or it already has the focus.
    Q_INVOKABLE bool focusMenu();
    // To the profile button, remembering where the focus was; false without a header.
    Q_INVOKABLE bool focusProfile();
    // Keys of a focused menu entry and of the profile button: true when handled.
    Q_INVOKABLE bool menuKey(int key, QQuickItem *entry);
    Q_INVOKABLE bool profileKey(int key);

signals:
    void menuChanged();
    void profileButtonChanged();
    void currentChanged();
    void expandedChanged();

private:
    void focusChanged();
    void groupFocus(bool inside);
    bool inMenu(QQuickItem *item) const;
    QQuickItem *entryFor(int section) const;
    static bool canTake(QQuickItem *item);
    void watchWindow();

    QPointer<QQuickItem> m_menu;
    QPointer<QQuickItem> m_profile;
    QList<QPair<int, QPointer<QQuickItem>>> m_entries;
    QPointer<QQuickItem> m_lastContent;
    QPointer<QQuickItem> m_returnFromProfile;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConn;
    int m_current = -1;
    bool m_expanded = false;
};
