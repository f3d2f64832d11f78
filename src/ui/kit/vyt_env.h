#pragma once
// The television flag every view reads from its surroundings: the nearest
// VytEnv item above it, or false when there is none.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class VytEnvAttached;

class VytEnvNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

class VytEnv : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(VytEnvAttached)
    Q_PROPERTY(bool isTv READ isTv WRITE setIsTv NOTIFY isTvChanged)
public:
    explicit VytEnv(QQuickItem *parent = nullptr);

    bool isTv() const { return m_isTv; }
    void setIsTv(bool tv);

    // The flag seen from `item`.
    static bool of(const QQuickItem *item);
    // Emitted whenever any environment changes its flag.
    static VytEnvNotifier *notifier();

    static VytEnvAttached *qmlAttachedProperties(QObject *object);

signals:
    void isTvChanged();

private:
    bool m_isTv = false;
};

// `VytEnv.isTv` on any item.
class VytEnvAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTv READ isTv NOTIFY isTvChanged)
public:
    explicit VytEnvAttached(QObject *owner);
    bool isTv() const;
signals:
    void isTvChanged();
private:
    QQuickItem *m_item;
};
