/*
 * Creates, draws with and frees libmpv's OpenGL render context, and carries mpv's frame notices
 * from its threads to the main loop. Context work runs as jobs on the window's render thread,
 * while prepare() and release() wait on a latch for them. All of them share a RenderBridge, held
 * by shared pointer so that a late job never meets a destroyed one. Its mutex covers the context
 * and engine handle, and notifyMutex the objects to be told. When both are needed, mutex is taken
 * first. release() must finish before the engine is destroyed.
 */
#include "player/video_output.h"

#include "base/latch.h"
#include "base/tasks.h"
#include "player/native_player.h"
#include "player/player_log.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QRunnable>

#include <mpv/render_gl.h>

namespace {
void *procAddress(void *, const char *name) {
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    // Without a current GL context there is nothing to look up, and mpv gets null.
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

void onMpvUpdate(void *ctx) {
    // Any mpv thread: only ask for a repaint.
    auto *b = static_cast<RenderBridge *>(ctx);
    // Takes notifyMutex and not mutex: the render thread holds mutex while inside mpv, and waiting
    // for it here could lock both up. The lock also keeps the target from being cleared while the
    // call is posted.
    std::lock_guard g(b->notifyMutex);
    if (b->repaintTarget) QMetaObject::invokeMethod(b->repaintTarget, "frameReady", Qt::QueuedConnection);
}

// Makes or frees the render context on the render thread (its GL context current).
// Run or dropped by the window: either way the waiter goes on.
class ContextJob : public QRunnable {
public:
    ContextJob(std::shared_ptr<RenderBridge> bridge, std::shared_ptr<Latch> done, bool create)
        : m_bridge(std::move(bridge)), m_done(std::move(done)), m_create(create) {}
    // The latch is set here and not in run(), since a dropped job is destroyed without running.
    // The posted call holds its own share of the latch, which therefore lives until it is set.
    ~ContextJob() override {
        Latch *latch = m_done.get();
        QMetaObject::invokeMethod(latch, [done = m_done] { done->set(); }, Qt::QueuedConnection);
    }
    void run() override {
        std::lock_guard g(m_bridge->mutex);
        if (m_create) m_bridge->ensureContext();
        else m_bridge->freeContext();
    }

private:
    std::shared_ptr<RenderBridge> m_bridge;
    std::shared_ptr<Latch> m_done;
    bool m_create;
};

} // namespace

// Does nothing when a context exists, so both a view and a job may call it. After release() it
// refuses, so no context can appear once the engine is about to go.
bool RenderBridge::ensureContext() {
    if (ctx) return true;
    if (released || !handle) return false;
    mpv_opengl_init_params gl{&procAddress, nullptr};
    int advanced = 0;  // on, a main-thread property read could hang
    mpv_render_param params[]{{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                              {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                              {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                              {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&ctx, handle, params) < 0) {
        ctx = nullptr;
        return false;
    }
    // mpv keeps this plain pointer, so the bridge must outlive the context; freeContext() takes
    // the callback away first.
    mpv_render_context_set_update_callback(ctx, &onMpvUpdate, this);
    hasContext = true;
    std::lock_guard g(notifyMutex);
    if (owner) QMetaObject::invokeMethod(owner, &VideoOutput::contextCreated, Qt::QueuedConnection);
    return true;
}

void RenderBridge::freeContext() {
    if (!ctx) return;
    // Removed before the free so that no mpv thread calls into the bridge while its context goes.
    mpv_render_context_set_update_callback(ctx, nullptr, nullptr);
    mpv_render_context_free(ctx);
    ctx = nullptr;
    hasContext = false;
}

bool RenderBridge::render(int fbo, int width, int height) {
    if (!ctx) return false;
    const uint64_t flags = mpv_render_context_update(ctx);
    mpv_opengl_fbo target{fbo, width, height, 0};
    int flip = 0;  // drawn the way Qt shows framebuffer textures
    mpv_render_param params[]{{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                              {MPV_RENDER_PARAM_FLIP_Y, &flip},
                              {MPV_RENDER_PARAM_INVALID, nullptr}};
    // Draws even without a new frame, so a repaint after a resize still fills the target. Only the
    // counter, the notice and the result depend on the new-frame flag.
    mpv_render_context_render(ctx, params);
    const bool fresh = flags & MPV_RENDER_UPDATE_FRAME;
    if (fresh) {
        frames.fetch_add(1);
        std::lock_guard g(notifyMutex);
        if (owner) QMetaObject::invokeMethod(owner, &VideoOutput::frameDrawn, Qt::QueuedConnection);
    }
    return fresh;
}

VideoOutput::VideoOutput(std::shared_ptr<NativePlayer> player, mpv_handle *handle)
    : m_bridge(std::make_shared<RenderBridge>()), m_player(player) {
    m_bridge->handle = handle;
    {
        std::lock_guard g(m_bridge->notifyMutex);
        m_bridge->owner = this;
    }
    connect(player->stream(), &PlayerStream::videoParams, this, [this](const VideoParams &p) {
        // A quarter turn swaps the sides: 1920x1080 rotated by 90 becomes 1080x1920, while 180
        // keeps it. Sizes of zero or less are ignored, leaving the last known size.
        const int w = p.rotate % 180 != 0 ? p.dh : p.dw;
        const int h = p.rotate % 180 != 0 ? p.dw : p.dh;
        if (w <= 0 || h <= 0) return;
        const QSize size(w, h);
        if (size == m_pictureSize) return;
        m_pictureSize = size;
        emit pictureSizeChanged();
    });
}

VideoOutput::~VideoOutput() {
    // Under the lock the render thread either posts its notice before this or finds no owner. The
    // context isn't freed here; that is the work of release().
    std::lock_guard g(m_bridge->notifyMutex);
    m_bridge->owner = nullptr;
}

void VideoOutput::contextCreated() {
    // A view that came after the file: its video output failed then, pick the video again.
    if (auto p = m_player.lock()) runDetached(p->reselectVideo(), QStringLiteral("video_output"));
}

void VideoOutput::frameDrawn() { emit frameRendered(); }

QQuickWindow *VideoOutput::hostWindow() {
    // Only an exposed window will do, as prepare() refuses any other.
    if (auto *active = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow()); active && active->isExposed())
        return active;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(w); quick && quick->isExposed()) return quick;
    return nullptr;
}

QCoro::Task<bool> VideoOutput::prepare(QQuickWindow *window) {
    // A local share, so that nothing after the wait needs this object to be alive.
    auto bridge = m_bridge;
    if (!window || !window->isExposed() || bridge->hasContext.load()) co_return bridge->hasContext.load();
    {
        std::lock_guard g(bridge->mutex);
        if (bridge->released || !bridge->handle) co_return false;
    }
    QPointer<VideoOutput> self(this);
    m_window = window;
    // A context made here belongs to no view's renderer: it goes with the window's scene graph.
    connect(window, &QQuickWindow::sceneGraphAboutToStop, this, [bridge] {
        std::lock_guard g(bridge->mutex);
        bridge->freeContext();
    }, Qt::DirectConnection);
    auto done = std::make_shared<Latch>();
    window->scheduleRenderJob(new ContextJob(bridge, done, true), QQuickWindow::NoStage);
    window->update();
    const bool ran = co_await firstOrDeadline(done->wait(), 3000);
    Q_UNUSED(ran);
    // The flag decides, not the wait: the latch is also set when the job was dropped or mpv
    // refused the context.
    co_return bridge->hasContext.load();
}

QCoro::Task<> VideoOutput::release() {
    auto bridge = m_bridge;
    {
        std::lock_guard g(bridge->mutex);
        // Set under the lock before anything else, so that a job or view coming later can't make a
        // new context.
        bridge->released = true;
        if (!bridge->ctx) {
            bridge->handle = nullptr;
            co_return;
        }
    }
    // The lock is let go before this wait, because the job takes the same mutex in run() and could
    // never finish otherwise.
    if (QQuickWindow *w = m_window) {
        auto done = std::make_shared<Latch>();
        w->scheduleRenderJob(new ContextJob(bridge, done, false), QQuickWindow::NoStage);
        w->update();
        const bool freed = co_await firstOrDeadline(done->wait(), 3000);
        Q_UNUSED(freed);
    }
    // Looked at again after the wait, since the job or the stopping scene graph may have freed it
    // already.
    std::lock_guard g(bridge->mutex);
    if (bridge->ctx) {
        // The window never ran the job (gone or hidden): free it here rather than leave
        // it to outlive the engine.
        playerNote(QStringLiteral("render context freed outside the render thread"));
        bridge->freeContext();
    }
    bridge->handle = nullptr;
}
