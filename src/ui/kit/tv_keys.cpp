/*
 * Keeps the remote-input state in file-wide variables behind static functions, so all callers
 * share one copy. The singleton object carries the change signals: the setters for remote mode and
 * mouse activity emit only on a real change, while the other values change silently. Both Back
 * entry points go through takeBack() and share its time window.
 */
#include "ui/kit/tv_keys.h"

#include "base/clock.h"
#include "ui/kit/route_stack.h"

#include <QPointer>
#include <QQmlEngine>

#include <optional>

namespace {
bool g_modo = false;
bool g_mouse = false;
bool g_installed = false;
bool g_pointerMoved = false;
std::optional<qint64> g_sinceKeyStart;
std::optional<qint64> g_lastBack;
QPointer<RouteStack> g_backNavigator;
} // namespace

TvKeys &TvKeys::instance() {
    static TvKeys *k = new TvKeys;
    return *k;
}

TvKeys *TvKeys::create(QQmlEngine *, QJSEngine *) {
    TvKeys *k = &instance();
    QJSEngine::setObjectOwnership(k, QJSEngine::CppOwnership);
    return k;
}

void TvKeys::install(bool isTv) {
    setModoControle(isTv);
    if (g_installed) return;
    // The key handler and the pointer route are the window's own (AppWindow)
    // and run for as long as it lives; nothing is registered twice.
    g_installed = true;
}

bool TvKeys::installed() { return g_installed; }

bool TvKeys::modoControle() { return g_modo; }

void TvKeys::setModoControle(bool on) {
    if (on == g_modo) return;
    g_modo = on;
    emit instance().modoControleChanged();
}

bool TvKeys::mouseActive() { return g_mouse; }

void TvKeys::setMouseActive(bool on) {
    if (on == g_mouse) return;
    g_mouse = on;
    emit instance().mouseActiveChanged();
}

qint64 TvKeys::sinceLastKey() {
    const qint64 now = Clock::get().monotonicMs();
    // The first call starts the count and so returns 0.
    if (!g_sinceKeyStart) g_sinceKeyStart = now;
    return now - *g_sinceKeyStart;
}

void TvKeys::restartSinceKey() { g_sinceKeyStart = Clock::get().monotonicMs(); }

bool TvKeys::pointerMoved() { return g_pointerMoved; }
void TvKeys::notePointerMoved() { g_pointerMoved = true; }
void TvKeys::clearPointerMoved() { g_pointerMoved = false; }

bool TvKeys::takeBack() {
    const qint64 now = Clock::get().nowMs();
    if (g_lastBack) {
        const qint64 since = now - *g_lastBack;
        // A clock that went back accepts.
        if (since >= 0 && since < kBackWindowMs) return false;
    }
    // Only an accepted Back moves the window; if refused ones did too, a stream of repeats could
    // block Back for as long as it lasted.
    g_lastBack = now;
    return true;
}

// Not a plain query: a false answer also records this Back as the accepted one.
bool TvKeys::swallowSystemBack() { return !takeBack(); }

void TvKeys::setBackNavigator(RouteStack *routes) { g_backNavigator = routes; }
// Null when none was set, and also once the navigator is destroyed, since QPointer clears itself.
RouteStack *TvKeys::backNavigator() { return g_backNavigator; }

bool TvKeys::isNavKey(int key) {
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Select: case Qt::Key_Return: case Qt::Key_Enter:
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

bool TvKeys::isBackKey(int key) { return key == Qt::Key_Escape || key == Qt::Key_Back; }

void TvKeys::resetForTest() {
    g_installed = false;
    g_lastBack.reset();
    g_sinceKeyStart.reset();
    g_pointerMoved = false;
    setModoControle(false);
    setMouseActive(false);
    g_backNavigator = nullptr;
}
