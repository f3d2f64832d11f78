#include "ui/shell/page_warmup.h"

#include "base/clock.h"

#include <QPointer>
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

    void later(qint64 ms) {
        QPointer<Warmer> self(this);
        Clock::get().singleShot(ms, [self] {
            if (self) self->next();
        }, this);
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
};
} // namespace

void warmPageViews(QQmlEngine *engine, const QList<QUrl> &views) {
    if (!engine || views.isEmpty() || engine->property(kStartedProperty).toBool()) return;
    engine->setProperty(kStartedProperty, true);
    (new Warmer(engine, views))->later(kAfterHomeMs);
}
