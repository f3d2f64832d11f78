#pragma once
// The application object of the window benchmarks: OpenGL chosen before it is
// made (libmpv draws through it) and numbers read the C way after (libmpv needs it).

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>

namespace bench_gui {

class GuiApp : public QGuiApplication {
public:
    GuiApp(int &argc, char **argv) : QGuiApplication(withOpenGl(argc), argv) { std::setlocale(LC_NUMERIC, "C"); }

private:
    static int &withOpenGl(int &argc) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        return argc;
    }
};

} // namespace bench_gui
