#include "app_screens.h"
#include "base/app_log.h"
#include "base/tasks.h"
#include "platform/app_start.h"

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

    // One log for the whole run; every error that escapes start-up or later
    // work lands in it.
    AppLog log;
    std::unique_ptr<RunningApp> running;
    runDetached(guardErrors(log, [&log, &running]() -> QCoro::Task<> {
                    StartOptions options;
                    wireAppScreens(options);
                    running = co_await startApp(log, options);
                }),
                QStringLiteral("start"));
    const int code = app.exec();
    running.reset();
    return code;
}
