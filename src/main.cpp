#include "provider/idle_gate.h"
#include "ui/shell/app_window.h"
#include "ui/kit/idle_wiring.h"
#include "player/view/quno_video.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_strings.h"
#include "ui/kit/tv_keys.h"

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

    // The desktop is no television.
    const bool isTv = false;
    Strings::setIsTv(isTv);
    TvKeys::install(isTv);

    IdleGate idleGate;
    wireIdleGate(idleGate);

    AppWindow window;
    window.setTitle(::tr("app_name"));
    window.routes()->pushPage(QUrl(QStringLiteral("qrc:/Quno/Shell/PlaceholderPage.qml")), {}, QStringLiteral("home"));
    window.loadRoot();
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
