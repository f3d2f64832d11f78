#pragma once
// Texts and colours of the movie and series pages that both pages show.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The age badge's colour: only digits and "L" count ("16 anos" is 16); an age
// outside the rating table gets a faint off-white.
QColor ageColor(const QString &age);
// Whether text on that colour is dark (the colour's relative luminance is above 0.5).
bool ageInkDark(const QColor &fill);
// "" under one minute, else the running time ("1h 52min").
QString minutesText(int minutes);
// The label of a version button: its tags ("4K · Dublado"), or "Standard" without any.
QString versionText(const QString &name);

class DetailsText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DetailsText *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE QColor ageColor(const QString &age) const { return ::ageColor(age); }
    Q_INVOKABLE QColor ageInk(const QString &age) const;

private:
    DetailsText() = default;
};
