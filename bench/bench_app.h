#pragma once
// The whole app as the entry point starts it, for the benchmarks that run it:
// on folders of its own against the loopback panel, past the list form of a
// first start, until home shows the movies; and keys as a remote sends them.

#include "app_screens.h"
#include "bench_support.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "support/sync_wait.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace bench_app {
// The nearest named item around the focus.
inline QString focusedName(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return {};
}

inline void press(QQuickWindow &window, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &down);
    QGuiApplication::sendEvent(&window, &up);
}

// Started on `folder` with a window of `size`; the benchmark ends when home does not come.
inline std::unique_ptr<RunningApp> startAtHome(AppLog &log, const PanelPeer &panel, const QString &folder, QSize size,
                                               const char *bench) {
    std::unique_ptr<RunningApp> running = syncWait(startApp(log, gui::appOptions(panel.bases(), folder, size)));
    AppWindow &window = running->window();
    AppSession &session = running->session();
    RootState &root = running->root();
    if (!bench_support::spinUntil([&] { return window.isExposed(); }, 5000)) bench_support::fail(bench, "no window");
    bench_support::spinUntil([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000);
    if (root.screenKey() == "entry") {
        // The first start asks for the list: the device's own one, submitted.
        bench_support::spinUntil([&] { return focusedName(window) == "entry-submit"; }, 5000);
        press(window, Qt::Key_Return);
    }
    if (!bench_support::spinUntil(
            [&] { return root.screenKey() == "home" && session.catalog() && session.catalog()->vod(); }, 120000))
        bench_support::fail(bench, "home with the movies did not come");
    return running;
}
} // namespace bench_app
