#include "core/idle_gate.h"
#include "ui/app_window.h"
#include "ui/idle_wiring.h"
#include "ui/player/quno_video.h"
#include "ui/route_stack.h"
#include "ui/theme.h"
#include "ui/ui_strings.h"
#include "ui/tv_keys.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>

int main(int argc, char *argv[]) {
    // libmpv renders through OpenGL; the choice has to precede every window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setApplicationName(QStringLiteral("Quno"));
    Theme::installFontSubstitutes();
    registerPlayerQmlTypes();

    // The desktop is no television.
    const bool isTv = false;
    Strings::setIsTv(isTv);
    TvKeys::install(isTv);

    IdleGate idleGate;
    wireIdleGate(idleGate);

    AppWindow window;
    window.setTitle(::tr("app_name"));
    window.routes()->pushPage(QUrl(QStringLiteral("qrc:/Quno/PlaceholderPage.qml")), {}, QStringLiteral("home"));
    window.loadRoot();
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
