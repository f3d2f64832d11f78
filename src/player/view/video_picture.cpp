#include "player/view/video_picture.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace {
class PictureRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~PictureRenderer() override { drop(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override {
        return new QOpenGLFramebufferObject(size);
    }

    void synchronize(QQuickFramebufferObject *item) override {
        auto *picture = static_cast<VideoPicture *>(item);
        auto b = picture->bridge();
        if (b != m_bridge) {
            drop();
            m_bridge = std::move(b);
        }
        m_window = item->window();
    }

    void render() override {
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (m_window) m_window->beginExternalCommands();
        bool drawn = false;
        if (m_bridge) {
            std::lock_guard g(m_bridge->mutex);
            if (m_bridge->ensureContext()) {
                m_bridge->render(int(fbo->handle()), fbo->width(), fbo->height());
                drawn = true;
            }
        }
        if (!drawn) {
            QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
            f->glBindFramebuffer(GL_FRAMEBUFFER, fbo->handle());
            f->glClearColor(0, 0, 0, 0);
            f->glClear(GL_COLOR_BUFFER_BIT);
        }
        if (m_window) m_window->endExternalCommands();
    }

private:
    // The render context belongs to the GL context of this thread: free it here.
    void drop() {
        if (!m_bridge) return;
        std::lock_guard g(m_bridge->mutex);
        m_bridge->freeContext();
        m_bridge.reset();
    }

    std::shared_ptr<RenderBridge> m_bridge;
    QQuickWindow *m_window = nullptr;
};
} // namespace

VideoPicture::VideoPicture(QQuickItem *parent) : QQuickFramebufferObject(parent) {}

VideoPicture::~VideoPicture() { attach(nullptr); }

void VideoPicture::attach(const std::shared_ptr<RenderBridge> &b) {
    if (m_bridge) {
        std::lock_guard g(m_bridge->notifyMutex);
        if (m_bridge->repaintTarget == this) m_bridge->repaintTarget = nullptr;
    }
    m_bridge = b;
    if (m_bridge) {
        std::lock_guard g(m_bridge->notifyMutex);
        m_bridge->repaintTarget = this;
    }
}

void VideoPicture::setOutput(VideoOutput *output) {
    attach(output ? output->bridge() : nullptr);
    update();
}

void VideoPicture::frameReady() {
    update();
    // update() asks the window for a frame through QWindow::requestUpdate(), which
    // without a display sync (X11 without a compositor, for one) waits a fixed 5 ms
    // before the scene is synchronised: a picture the engine already has would wait
    // that long on every frame. The window's own update request comes later and
    // finds nothing left to do.
    QQuickWindow *w = window();
    if (m_repaintAsked || !w || !w->isExposed()) return;
    m_repaintAsked = true;
    QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest));
}

QSGNode *VideoPicture::updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) {
    // Synchronising (the main loop waits meanwhile): the asked repaint has come.
    m_repaintAsked = false;
    return QQuickFramebufferObject::updatePaintNode(node, data);
}

QQuickFramebufferObject::Renderer *VideoPicture::createRenderer() const { return new PictureRenderer(); }
