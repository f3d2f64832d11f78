#include "ui/shell/page_warmup.h"

#include "base/clock.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace {
// Home builds its rows first; between two views the loop runs freely.
constexpr qint64 kAfterHomeMs = 800;
constexpr qint64 kBetweenMs = 40;
const char kStartedProperty[] = "_quno_pages_warmed";

// Lives with the engine and keeps the compiled components: the engine's type
// cache may drop types no component holds.
class Warmer : public QObject {
public:
    Warmer(QQmlEngine *engine, QList<QUrl> views) : QObject(engine), m_engine(engine), m_left(std::move(views)) {}

    // Posted, so the timer is never replaced from inside its own callback.
    void later(qint64 ms) {
        Clock::get().post([this, ms] { m_next = Clock::get().singleShot(ms, [this] { next(); }, this); }, this);
    }

private:
    void next() {
        if (m_left.isEmpty()) return;
        auto *component = new QQmlComponent(m_engine, m_left.takeFirst(), QQmlComponent::Asynchronous, this);
        if (!component->isLoading()) {
            later(kBetweenMs);
            return;
        }
        connect(component, &QQmlComponent::statusChanged, this, [this, component](QQmlComponent::Status status) {
            if (status == QQmlComponent::Loading) return;
            disconnect(component, &QQmlComponent::statusChanged, this, nullptr);
            later(kBetweenMs);
        });
    }

    QQmlEngine *m_engine;
    QList<QUrl> m_left;
    Timer m_next;  // kept: the timer stops with its handle
};
} // namespace

void warmPageViews(QQmlEngine *engine, const QList<QUrl> &views) {
    if (!engine || views.isEmpty() || engine->property(kStartedProperty).toBool()) return;
    engine->setProperty(kStartedProperty, true);
    (new Warmer(engine, views))->later(kAfterHomeMs);
}
