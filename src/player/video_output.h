#pragma once
// The video output of a libmpv player: the render context shared with the view
// that draws it, and the picture's display size that the view follows. Built
// by tunedController; the player's dispose frees the render context (on the
// render thread) before the engine goes.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QQuickWindow>
#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <mutex>

struct mpv_handle;
struct mpv_render_context;
class NativePlayer;
class VideoOutput;

// Shared between the main loop and the render thread.
struct RenderBridge {
    std::mutex mutex;  // guards handle, ctx and released
    mpv_handle *handle = nullptr;
    mpv_render_context *ctx = nullptr;
    bool released = false;

    std::mutex notifyMutex;  // guards the two targets below
    QObject *repaintTarget = nullptr;  // the item told (frameReady) when mpv has a frame
    VideoOutput *owner = nullptr;

    std::atomic<quint64> frames{0};
    std::atomic<bool> hasContext{false};

    // Render thread, GL context current, `mutex` held.
    bool ensureContext();
    void freeContext();
    // Draws into the framebuffer object; true when a new frame was drawn.
    bool render(int fbo, int width, int height);
};

class VideoOutput : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureSizeChanged)
public:
    VideoOutput(std::shared_ptr<NativePlayer> player, mpv_handle *handle);
    ~VideoOutput() override;

    const std::shared_ptr<RenderBridge> &bridge() const { return m_bridge; }
    std::shared_ptr<NativePlayer> player() const { return m_player.lock(); }
    // Display size of the picture (turned when rotated by 90 or 270); empty until known.
    QSize pictureSize() const { return m_pictureSize; }
    quint64 framesRendered() const { return m_bridge->frames.load(); }

    // The window that draws it: where the render context is freed.
    void setWindow(QQuickWindow *window) { m_window = window; }
    // Makes the render context in `window` before any view draws it, so that a
    // file opened meanwhile (a warm player) loads with its video: libmpv drops the
    // video of a file loaded without an output for good when the stream can't
    // seek back. False when the window could not (not shown); a view makes it then.
    QCoro::Task<bool> prepare(QQuickWindow *window);
    // The window the app's video is drawn in (the app has one): the active Qt
    // Quick window, else the first one shown.
    static QQuickWindow *hostWindow();
    // Frees the render context; the release hook of the player.
    QCoro::Task<> release();

    // From the render thread.
    void contextCreated();
    void frameDrawn();

signals:
    void pictureSizeChanged();
    void frameRendered();

private:
    std::shared_ptr<RenderBridge> m_bridge;
    std::weak_ptr<NativePlayer> m_player;
    QPointer<QQuickWindow> m_window;
    QSize m_pictureSize;
};
