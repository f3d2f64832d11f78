#pragma once
// Remote navigation of a page made of horizontal lines (the details pages):
// Up and Down move between the lines, landing on the item last focused there,
// the page's preferred item or the one nearest below the focus; Left and Right
// move along a line. Entering a line scrolls the page to show it whole.
//
//   LineNav { id: nav; flickable: page; order: state.lineOrder }
//   NavLine { nav: nav; name: "cast"; prefer: ...; Row { V2Button {...} } }
//   Keys.onPressed: (event) => event.accepted = nav.onKey(event.key)

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class LineNav;

// One line: the focusables inside it form the line's items. It takes no focus itself.
class NavLine : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LineNav *nav READ nav WRITE setNav NOTIFY navChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // Where Up or Down into the line lands first, when it is one of its items.
    Q_PROPERTY(QQuickItem *prefer READ prefer WRITE setPrefer NOTIFY preferChanged)
public:
    explicit NavLine(QQuickItem *parent = nullptr);
    ~NavLine() override;

    LineNav *nav() const { return m_nav; }
    void setNav(LineNav *nav);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QQuickItem *prefer() const { return m_prefer; }
    void setPrefer(QQuickItem *item);

signals:
    void navChanged();
    void nameChanged();
    void preferChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QPointer<LineNav> m_nav;
    QString m_name;
    QPointer<QQuickItem> m_prefer;
};

class LineNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The lines shown, top to bottom.
    Q_PROPERTY(QStringList order READ order WRITE setOrder NOTIFY orderChanged)
    // The page's vertical scroll.
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
public:
    static constexpr int kRevealMs = 180;

    explicit LineNav(QObject *parent = nullptr);
    ~LineNav() override;

    QStringList order() const { return m_order; }
    void setOrder(const QStringList &order);
    QQuickItem *flickable() const { return m_flick; }
    void setFlickable(QQuickItem *flick);

    // The page's key handler: true when the key was used (an arrow press only).
    Q_INVOKABLE bool onKey(int key);
    // The first item of the "buttons" line, or none.
    Q_INVOKABLE QQuickItem *first() const;
    // Inside any line other than "buttons".
    Q_INVOKABLE bool below(QQuickItem *item) const;
    // The line holding the item ("" for none).
    Q_INVOKABLE QString lineOf(QQuickItem *item) const;

    // The line's focusables shown in the window, in reading order.
    QList<QQuickItem *> items(const QString &name) const;
    // Where a move into the line lands coming from `from`.
    QQuickItem *pick(const QString &name, const QList<QQuickItem *> &items, QQuickItem *from) const;
    NavLine *line(const QString &name) const { return m_lines.value(name); }
    QQuickItem *lastFocus(const QString &name) const { return m_lastFocus.value(name); }

    // Forgets every line.
    Q_INVOKABLE void dispose();

    void addLine(NavLine *line);
    void removeLine(NavLine *line);

signals:
    void orderChanged();
    void flickableChanged();

private:
    void watch(QQuickWindow *window);
    void focusMoved();
    void reveal(const QString &name);
    QQuickItem *focusedItem() const;

    QStringList m_order;
    QPointer<QQuickItem> m_flick;
    QHash<QString, QPointer<NavLine>> m_lines;
    QHash<QString, QPointer<QQuickItem>> m_lastFocus;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    QString m_focusLine;
    bool m_goingUp = false;
};
