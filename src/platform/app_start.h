#pragma once
// Start-up: prepares the platform, loads the persisted state, builds the one
// AppSession, starts the root view over it and starts the session. The entry
// point runs it once under the app log's error guard; tests run it with the
// loopback panel.

#include "base/app_log.h"
#include "base/clock.h"
#include "session/app_session.h"

#include <QSize>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppWindow;
class IdleGate;
class NativeHost;
class RootState;
class RunningApp;
class SessionScope;

struct StartOptions {
    StartOptions();
    // What differs in a test: the panel, the folders and the store's file.
    std::optional<AppSessionOptions> session;
    QString prefsPath;               // empty: the default store
    std::optional<QString> listsFolder;
    std::optional<QString> artFolder;
    QSize windowSize{1280, 720};
    // The entry point's wiring: the screens of the areas above this layer
    // (before the root view is built), then what watches the running app.
    std::function<void(AppSession &)> screens;
    std::function<void(RunningApp &)> wire;
};

// Everything start-up builds, alive as long as the app.
class RunningApp {
public:
    ~RunningApp();
    AppWindow &window() { return *m_window; }
    AppSession &session() { return *m_session; }
    RootState &root() { return *m_root; }

private:
    friend QCoro::Task<std::unique_ptr<RunningApp>> startApp(AppLog &log, StartOptions options);
    std::unique_ptr<NativeHost> m_native;
    std::unique_ptr<IdleGate> m_gate;
    std::unique_ptr<AppSession> m_session;
    std::unique_ptr<AppWindow> m_window;
    std::unique_ptr<SessionScope> m_scope;
    RootState *m_root = nullptr;      // child of the window
    Timer m_trim;
};

QCoro::Task<std::unique_ptr<RunningApp>> startApp(AppLog &log, StartOptions options = StartOptions());

