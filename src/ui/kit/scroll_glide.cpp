/*
 * Works out where a list must scroll to show a tile, and moves a property there over time. The
 * reveal functions return nothing when no scroll is needed. Running glides sit in one table keyed
 * by object and property; a repeating timer calls step, which sets the value from the time
 * elapsed, so late ticks don't lengthen the glide.
 */
#include "ui/kit/scroll_glide.h"

#include "base/clock.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

#include <memory>

namespace {
// qBound needs min <= max; when max is below min, everything clamps to min.
qreal clampTo(const RevealAxis &a, qreal v) { return qBound(a.min, v, qMax(a.min, a.max)); }

std::optional<qreal> moved(const RevealAxis &a, qreal target) {
    const qreal t = clampTo(a, target);
    // Compared after clamping, so a list already at its end doesn't glide towards a target beyond
    // it.
    if (qAbs(t - a.offset) < 0.01) return std::nullopt;
    return t;
}

struct Glide {
    QPointer<QObject> target;
    QByteArray property;
    qreal from = 0, to = 0;
    qint64 start = 0;
    int ms = 0;
    Timer timer;
};

using Key = QPair<QObject *, QByteArray>;
QHash<Key, std::shared_ptr<Glide>> &glides() {
    static QHash<Key, std::shared_ptr<Glide>> g;
    return g;
}

void step(const Key &key) {
    auto it = glides().find(key);
    if (it == glides().end()) return;
    // This copy keeps the glide alive if a handler of the property change replaces it in the
    // table.
    auto g = *it;
    if (!g->target) {
        glides().erase(it);
        return;
    }
    const qreal t = qBound<qreal>(0, qreal(Clock::get().monotonicMs() - g->start) / g->ms, 1);
    const qreal v = t >= 1 ? g->to : g->from + (g->to - g->from) * ScrollGlide::easeOutCubic(t);
    g->target->setProperty(g->property.constData(), v);
    if (t >= 1) glides().erase(glides().find(key)); // ends the timer
}
} // namespace

std::optional<qreal> reveal::ifHidden(const RevealAxis &a, qreal alignment) {
    if (a.trailing - 0.5 <= a.offset && a.offset <= a.leading + 0.5) return std::nullopt;
    // With leading 500 and trailing 200, offsets 200 to 500 show the whole tile; alignment 0.5
    // gives 500 - 300 * 0.5 = 350.
    return moved(a, a.leading + (a.trailing - a.leading) * alignment);
}

std::optional<qreal> reveal::withMargin(const RevealAxis &a, qreal margin, bool alignLeading) {
    const qreal lead = a.leading - margin;
    const qreal trail = a.trailing + margin;
    if (alignLeading) return moved(a, lead);
    if (trail <= a.offset && a.offset <= lead) return std::nullopt;
    // With leading 500, trailing 200 and margin 20, offset 600 goes to 480 and offset 100 to 220.
    return moved(a, a.offset > lead ? lead : trail);
}

qreal ScrollGlide::easeOutCubic(qreal t) {
    const qreal u = 1 - t;
    return 1 - u * u * u;
}

void ScrollGlide::glide(QObject *target, const QByteArray &property, qreal to, int ms) {
    if (!target) return;
    const Key key{target, property};
    // Dropped before the jump below as well, or the old glide would overwrite the new value.
    glides().remove(key);
    if (ms <= 0) {
        target->setProperty(property.constData(), to);
        return;
    }
    auto g = std::make_shared<Glide>();
    g->target = target;
    g->property = property;
    g->from = target->property(property.constData()).toReal();
    g->to = to;
    g->start = Clock::get().monotonicMs();
    g->ms = ms;
    g->timer = Clock::get().repeating(16, [key] { step(key); }, target);
    glides().insert(key, g);
}

bool ScrollGlide::gliding(QObject *target, const QByteArray &property) {
    return glides().contains(Key{target, property});
}
