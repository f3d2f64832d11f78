#pragma once
// The one window of the app. Every key passes the safety net before dispatch,
// then bubbles from the focused item through its parents, then falls back to
// the shortcut table; every pointer event feeds the remote-input state first.

#include <QQuickView>

#include <functional>
#include <vector>

class RouteStack;

class AppWindow : public QQuickView {
    Q_OBJECT
public:
    explicit AppWindow(QWindow *parent = nullptr);
    ~AppWindow() override;

    RouteStack *routes() const { return m_routes; }
    // Loads the root view (the canvas around the navigation).
    void loadRoot(const QUrl &root = QUrl(QStringLiteral("qrc:/Quno/Shell/Main.qml")));

    // The platform's system back request.
    void systemBack();

protected:
    bool event(QEvent *event) override;

private:
    void pointer(QEvent *event);
    void runFrameCallbacks();

    RouteStack *m_routes;
    QPointF m_lastMouse{-1, -1};
    std::vector<std::function<void()>> m_frameCallbacks;
};

// Makes the QML types of the app available to every engine.
