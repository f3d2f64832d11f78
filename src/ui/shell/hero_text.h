#pragma once
// The texts the hero pieces put together: a row's position counter, the facts
// of a meta line, and whether ambient animations may run.

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

// "04 / 12" for the fourth of twelve; empty without a total of at least 1.
QString rowCounterText(std::optional<int> position, std::optional<int> total);
// The facts that are not empty, in order.
QStringList shownFacts(const QStringList &facts);
// False under the test harness (QUNO_TEST_HARNESS=true, read once); else true
// unless the platform asks to keep animations off.
bool ambientMotion();
// The platform's accessibility setting as its host reports it: animations
// off (reduced motion). Views that follow ambientMotion() hear of a change.
void setPlatformAnimationsOff(bool off);

class AmbientMotionNotifier : public QObject {
    Q_OBJECT
public:
    static AmbientMotionNotifier &instance();
signals:
    void changed();
};

// How the lens's orbit text goes around its circle: glyphs of total width
// `textWidth` repeat `turns` times, each given `extra` advance so the copies
// fill the circle exactly.
struct OrbitLayout {
    int turns = 0;        // how many times the text goes around
    qreal extra = 0;      // advance added to every glyph
    qreal radius = 0;
};
OrbitLayout orbitLayout(qreal size, qreal textWidth, int glyphs);

class HeroText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool ambient READ ambient NOTIFY ambientChanged)
public:
    static HeroText *create(QQmlEngine *, QJSEngine *) { return new HeroText; }
    bool ambient() const { return ambientMotion(); }
    // position and total may be undefined or null.
    Q_INVOKABLE QString counter(const QVariant &position, const QVariant &total) const;
    Q_INVOKABLE QStringList facts(const QStringList &facts) const { return shownFacts(facts); }

signals:
    void ambientChanged();

private:
    HeroText();
};
