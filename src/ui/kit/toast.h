#pragma once
// The one toast of the app: a short notice at the bottom that takes neither
// taps nor the focus and goes after 4 s. A new toast replaces the one shown at
// once; the old one's timer never removes the new one.

#include "base/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class Toasts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Counts the toasts shown, so a view can tell a replacement from the same one.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    static constexpr qint64 kShownMs = 4000;

    static Toasts &instance();
    static Toasts *create(QQmlEngine *, QJSEngine *);

    static void show(const QString &title, const QString &text = QString());
    static void clear();

    bool shown() const { return m_shown; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    int serial() const { return m_serial; }

signals:
    void changed();

private:
    Toasts() = default;
    bool m_shown = false;
    QString m_title;
    QString m_text;
    int m_serial = 0;
    Timer m_timer;
};
