#include "platform/app_start.h"

#include "base/clock.h"
#include "base/diag.h"
#include "base/platform_info.h"
#include "base/tasks.h"
#include "platform/native_host.h"
#include "platform/update_installer.h"
#include "player/display_policy.h"
#include "prefs/app_prefs.h"
#include "provider/idle_gate.h"
#include "session/image_cache.h"
#include "session/session_scope.h"
#include "ui/kit/idle_wiring.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/theme.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QStandardPaths>

namespace {
const QUrl kRootPage(QStringLiteral("qrc:/Quno/Shell/RootPage.qml"));

// Debug printing goes nowhere; warnings and errors keep their way.
QtMessageHandler g_previous = nullptr;
void quietDebug(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtDebugMsg) return;
    if (g_previous) g_previous(type, context, text);
}

QCoro::Task<QString> folderOf(QStandardPaths::StandardLocation where, QString name) {
    const QString base = QStandardPaths::writableLocation(where);
    co_return base.isEmpty() ? QString() : base + u'/' + name;
}
QCoro::Task<QString> just(QString folder) { co_return folder; }

QCoro::Task<> trimImages() { co_await DiskImageCache::trim(); }
} // namespace

StartOptions::StartOptions() = default;

RunningApp::~RunningApp() {
    // The window's views go before the session they read.
    m_window.reset();
    m_scope.reset();
    m_session.reset();
    m_native.reset();
}

QCoro::Task<std::unique_ptr<RunningApp>> startApp(AppLog &log, StartOptions options) {
    auto app = std::unique_ptr<RunningApp>(new RunningApp);
    Theme::loadFonts();
    static bool quiet = false;
    if (!quiet) {
        g_previous = qInstallMessageHandler(quietDebug);
        quiet = true;
    }
    installErrorHooks(log);
    diag(QStringLiteral("boot alvo="));
    // The desktop engine needs nothing before its first player.

    // Four loads at once.
    auto prefsLoad = AppPrefs::load(&log, options.prefsPath);
    auto platformLoad = PlatformInfo::load();
    auto listsLoad = options.listsFolder ? just(*options.listsFolder)
                                         : folderOf(QStandardPaths::AppDataLocation, QStringLiteral("lists"));
    auto artLoad = options.artFolder ? just(*options.artFolder)
                                     : folderOf(QStandardPaths::CacheLocation, QStringLiteral("art"));
    std::unique_ptr<AppPrefs> prefs = co_await std::move(prefsLoad);
    PlatformInfo platform = co_await std::move(platformLoad);
    const QString lists = co_await std::move(listsLoad);
    const QString art = co_await std::move(artLoad);

    // The host's native side: the channels and the players' platform.
    app->m_native = std::make_unique<NativeHost>(platform);
    // A television holds landscape; elsewhere every orientation until a
    // full-screen owner claims it (a desktop has no display seam to apply it).
    co_await applyDisplayPolicy(platform.isTv);
    if (!art.isEmpty()) co_await DiskImageCache::init(art);
    Strings::setLang(prefs->lang());
    Strings::setIsTv(platform.isTv);
    TvKeys::install(platform.isTv);

    AppSessionOptions sessionOptions = options.session ? *options.session : AppSessionOptions();
    app->m_session = std::make_unique<AppSession>(lists, log, platform, std::move(prefs), sessionOptions);
    AppSession &session = *app->m_session;

    app->m_gate = std::make_unique<IdleGate>();
    wireIdleGate(*app->m_gate);
    session.listSync().setIdleGate(app->m_gate->asGate());

    // The root view.
    app->m_window = std::make_unique<AppWindow>();
    AppWindow &window = *app->m_window;
    installDiskImageProvider(*window.engine());
    app->m_scope = std::make_unique<SessionScope>(&session);
    app->m_root = new RootState(&session, window.routes(), &window, &window);
    app->m_root->setInstaller(std::make_shared<AndroidUpdateInstaller>());
    window.setTitle(QStringLiteral("Quno"));
    // The areas' screens and the update host come in from the entry point.
    if (options.screens) options.screens(session);
    // Every view below the root finds the session; the first route comes
    // once the root is in place.
    app->m_scope->cover(window.contentItem());
    window.loadRoot();
    if (window.rootObject()) app->m_scope->cover(window.rootObject());
    window.routes()->pushPage(kRootPage, {{"rootState", QVariant::fromValue<QObject *>(app->m_root)}},
                              QStringLiteral("root"));

    window.resize(options.windowSize);
    window.show();

    if (options.wire) options.wire(*app);

    NativeHost::reportExits(log);
    app->m_trim = Clock::get().singleShot(20000, [] { runDetached(trimImages(), QStringLiteral("image trim")); });
    runDetached(session.start(), QStringLiteral("session start"));
    co_return app;
}
