#include "ui/shell/app_window.h"

#include "base/clock.h"
#include "ui/kit/key_router.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QTimer>

namespace {
// Makes the views that are built in the background (pages, asynchronous
// loaders, the delegates nested in them) a few milliseconds at a time, one
// turn of the loop apart, so that keys, timers and frames come between. The
// window's own controller gives a frame's third, doubled where the scene graph
// draws on this thread: 10 ms and more at a time.
class SlicedIncubation : public QObject, public QQmlIncubationController {
public:
    explicit SlicedIncubation(QObject *parent) : QObject(parent) {
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, [this] {
            incubateFor(kSliceMs);
            if (incubatingObjectCount() == 0) m_turn.stop();
        });
    }

protected:
    void incubatingObjectCountChanged(int count) override {
        if (count > 0 && !m_turn.isActive()) m_turn.start();
    }

private:
    static constexpr int kSliceMs = 4;
    QTimer m_turn;
};
} // namespace

AppWindow::AppWindow(QWindow *parent) : QQuickView(parent), m_routes(new RouteStack(this)) {
    // The QML modules are served from the resources at qrc:/<uri path>/.
    engine()->addImportPath(QStringLiteral("qrc:/"));
    engine()->setIncubationController(new SlicedIncubation(this));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setColor(QColor::fromRgba(0xFF080808));
    m_routes->setWindow(this);
    if (!TvKeys::backNavigator()) TvKeys::setBackNavigator(m_routes);
    QPointer<AppWindow> self(this);
    Clock::setFrameScheduler([self](std::function<void()> fn) {
        if (!self) {
            fn();
            return;
        }
        self->m_frameCallbacks.push_back(std::move(fn));
        self->update();
    });
    connect(this, &QQuickWindow::frameSwapped, this, &AppWindow::runFrameCallbacks, Qt::QueuedConnection);
}

AppWindow::~AppWindow() { Clock::setFrameScheduler(nullptr); }

void AppWindow::loadRoot(const QUrl &root) {
    // Must come before setSource(), which creates the root object with these properties.
    setInitialProperties({{QStringLiteral("routes"), QVariant::fromValue(m_routes)}});
    setSource(root);
    for (const auto &e : errors()) qWarning("%s", qPrintable(e.toString()));
}

void AppWindow::runFrameCallbacks() {
    // The list is taken out first: a callback that schedules another adds to the emptied member,
    // for a later frame, without disturbing this loop.
    auto callbacks = std::move(m_frameCallbacks);
    m_frameCallbacks.clear();
    for (auto &fn : callbacks) fn();
}

void AppWindow::systemBack() {
    if (TvKeys::swallowSystemBack()) return;
    // If maybePop() answers false at depth 2, the window stays open; at depth 1 it closes.
    if (!m_routes->maybePop() && m_routes->depth() <= 1) close();
}

void AppWindow::pointer(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        TvKeys::restartSinceKey();
        // A move repeated at the same position, or synthesized from touch, restarts the timer but
        // does not count as mouse motion.
        if (m->source() == Qt::MouseEventNotSynthesized && m->position() != m_lastMouse) {
            m_lastMouse = m->position();
            TvKeys::notePointerMoved();
        }
        break;
    }
    case QEvent::Wheel:
        TvKeys::restartSinceKey();
        break;
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        TvKeys::restartSinceKey();
        // Only a touch ends remote mode and only a mouse makes the mouse
        // active; a stylus changes neither.
        const auto type = m->pointingDevice() ? m->pointingDevice()->type() : QInputDevice::DeviceType::Unknown;
        if (type == QInputDevice::DeviceType::TouchScreen)
            TvKeys::setModoControle(false);
        else if (m->source() == Qt::MouseEventNotSynthesized && type == QInputDevice::DeviceType::Mouse)
            TvKeys::setMouseActive(true);
        break;
    }
    case QEvent::TouchBegin:
        TvKeys::restartSinceKey();
        TvKeys::setModoControle(false);
        break;
    case QEvent::TouchUpdate:  // a drag is input too: scrolling by touch keeps the gate shut
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::HoverMove:
        TvKeys::restartSinceKey();
        break;
    default:
        break;
    }
}

bool AppWindow::event(QEvent *event) {
    pointer(event);
    if (event->type() != QEvent::KeyPress) return QQuickView::event(event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (KeyRouter::safetyNet(this, key)) {
        key->accept();
        return true;
    }
    QQuickItem *focus = activeFocusItem();
    // Without a focused item below the content item, the fallback runs whatever the accepted flag
    // says.
    const bool delivered = focus && focus != contentItem();
    key->setAccepted(false);
    QQuickView::event(event);
    if (!delivered || !key->isAccepted()) key->setAccepted(KeyRouter::fallback(this, key));
    return true;
}
