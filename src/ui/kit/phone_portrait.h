#pragma once
// `PhonePortrait.active` on any item: whether the view lays out in its phone
// form (no television and narrower than 600), following the canvas above it.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class PhonePortraitAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    explicit PhonePortraitAttached(QObject *owner);
    bool active() const { return m_active; }
signals:
    void activeChanged();
private:
    void rewire();
    void recheck();
    QQuickItem *m_item;
    QPointer<QObject> m_canvas;
    bool m_active = false;
};

class PhonePortrait : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached only")
    QML_ATTACHED(PhonePortraitAttached)
public:
    static PhonePortraitAttached *qmlAttachedProperties(QObject *object) { return new PhonePortraitAttached(object); }
};
