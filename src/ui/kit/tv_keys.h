#pragma once
// The remote-input state shared by every view: remote mode, the mouse-active
// flag, the time since the last key or pointer input, and the 350 ms Back rule
// that makes one Back act once even when it arrives twice.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class RouteStack;

class TvKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool modoControle READ modoControle NOTIFY modoControleChanged)
    Q_PROPERTY(bool mouseActive READ mouseActive NOTIFY mouseActiveChanged)
public:
    static constexpr qint64 kBackWindowMs = 350;

    static TvKeys &instance();
    static TvKeys *create(QQmlEngine *, QJSEngine *);

    // Start-up: sets remote mode to the television flag. Only the first call
    // registers anything; later calls change only the remote mode.
    static void install(bool isTv);
    static bool installed();

    static bool modoControle();
    static void setModoControle(bool on);
    static bool mouseActive();
    static void setMouseActive(bool on);

    // Milliseconds since the last key or pointer input (or since first use).
    static qint64 sinceLastKey();
    static void restartSinceKey();

    // True when a real mouse move came after the last navigation key: only
    // then may a hovered tile take the focus (items sliding under a resting
    // pointer must not steal it).
    static bool pointerMoved();
    static void notePointerMoved();
    static void clearPointerMoved();

    // The Back rule: true when this Back is to act.
    static bool takeBack();
    // The platform's system back request: true when swallowed (a Back already
    // acted within the window); false lets the root navigator pop.
    static bool swallowSystemBack();

    // The root navigator, used when no element has focus.
    static void setBackNavigator(RouteStack *routes);
    static RouteStack *backNavigator();

    // Navigation keys (remote mode on) and Back keys, as Qt keys.
    static bool isNavKey(int key);
    static bool isBackKey(int key);

    // Tests: back to the state before install().
    static void resetForTest();

signals:
    void modoControleChanged();
    void mouseActiveChanged();

private:
    TvKeys() = default;
};
