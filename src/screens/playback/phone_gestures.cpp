/*
 * Turns touch events into taps, seeks, pinches and level changes. A drag runs through a start,
 * updates and an end: the start picks the level by screen half and asks for its real value in the
 * background, updates move the shown value away from the start value, and the end keeps the level
 * bar up for a while. Taps take a separate path, where one timer tells a single tap from a double
 * one. The area size must be set before touches arrive, since both paths compare x with half its
 * width.
 */
#include "screens/playback/phone_gestures.h"

#include "base/tasks.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QtMath>

PhoneGestureState::PhoneGestureState(QObject *parent) : QObject(parent) {}
PhoneGestureState::~PhoneGestureState() { *m_alive = false; }

qint64 PhoneGestureState::doubleTapWindowMs() {
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return app->styleHints()->mouseDoubleClickInterval();
    return 400;
}

void PhoneGestureState::setLevels(PhoneLevels *levels) {
    if (m_levels == levels) return;
    m_levels = levels;
    emit levelsChanged();
}

void PhoneGestureState::tapAt(qreal x, qreal y) {
    // The second tap's own point is dropped: doubleTap takes the side from m_firstTouch.
    if (tapPending()) {
        m_tapTimer.reset();
        doubleTap();
        return;
    }
    m_firstTouch = QPointF(x, y);
    m_tapTimer = Clock::get().singleShot(doubleTapWindowMs(), [this] { emit tapped(); }, this);
}

QString PhoneGestureState::bubbleText() const {
    const QString sign = m_bubbleSeconds <= 0 ? QString(QChar(0x2212)) : QStringLiteral("+");
    return sign + QString::number(qAbs(m_bubbleSeconds)) + QStringLiteral(" s");
}

QString PhoneGestureState::levelText() const { return QString::number(qRound(m_shown * 100)) + u'%'; }

void PhoneGestureState::gestureStart(int fingers, qreal x) {
    m_maxFingers = qMax(m_maxFingers, fingers);
    m_scale = 1;
    m_offset = QPointF();
    m_dragActive = false;
    if (fingers == 1) {
        const PhoneLevel level = x < m_area.width() / 2 ? PhoneLevel::brightness : PhoneLevel::volume;
        m_level = level;
        // The middle value stands in until askLevel brings the real one.
        m_start = m_shown = 0.5;
        runDetached(askLevel(level), QStringLiteral("phone gestures"));
    }
    emit levelChanged();
}

QCoro::Task<> PhoneGestureState::askLevel(PhoneLevel level) {
    auto alive = m_alive;
    double answer = 0;
    if (readLevel) {
        answer = co_await readLevel(level);
    } else if (QPointer<PhoneLevels> levels = m_levels) {
        answer = co_await levels->read(level);
    } else {
        co_return;
    }
    // The shared flag outlives this object, so it is tested before any member is read.
    if (!*alive || m_level != level) co_return;
    // Whatever the drag moved meanwhile is kept on top of the real level.
    const qreal moved = m_shown - m_start;
    m_start = qBound(0.0, answer, 1.0);
    // With a start of 0.5, a shown 0.6 and an answer of 0.3, the bar goes to 0.4.
    if (m_dragActive) m_shown = qBound(0.0, m_start + moved, 1.0);
    emit levelChanged();
}

void PhoneGestureState::gestureUpdate(int fingers, qreal scale, qreal dx, qreal dy) {
    m_maxFingers = qMax(m_maxFingers, fingers);
    if (fingers >= 2) {
        m_scale = scale;
        return;
    }
    if (!m_level) return;
    m_offset += QPointF(dx, dy);
    if (!m_dragActive) {
        const qreal vertical = qAbs(m_offset.y());
        if (vertical < kDragStart) return;
        // A drag 15 down and 12 across is refused, as 18 down would be needed.
        if (vertical < 1.5 * qAbs(m_offset.x())) return;
        m_dragActive = true;
        // The previous drag's hide timer would otherwise clear m_level in the middle of this one.
        m_levelTimer.reset();
    }
    const qreal height = m_area.height() > 0 ? m_area.height() : 1;
    // Upward is negative y, and 70% of the height spans the whole range: at a height of 1000, an
    // offset of -350 adds 0.5.
    m_shown = qBound(0.0, m_start - m_offset.y() / (0.7 * height), 1.0);
    emit levelChanged();
    if (m_levels) m_levels->set(*m_level, m_shown);
    emit levelSet(*m_level, m_shown);
}

void PhoneGestureState::gestureEnd() {
    if (m_maxFingers > 1) {
        if (m_scale > kPinchOut)
            emit pinched(true);
        else if (m_scale < kPinchIn)
            emit pinched(false);
    }
    m_maxFingers = 0;
    if (m_dragActive) {
        m_levelTimer = Clock::get().singleShot(
            kLevelBarMs,
            [this] {
                m_dragActive = false;
                m_level.reset();
                emit levelChanged();
            },
            this);
    } else {
        m_level.reset();
        emit levelChanged();
    }
}

void PhoneGestureState::doubleTap() {
    if (!m_firstTouch) return;
    const int side = m_firstTouch->x() > m_area.width() / 2 ? 1 : -1;
    const int step = side * seekStep;
    emit seekRequested(step);
    m_bubbleTimer.reset();
    // Repeats on the side still shown add up (10, 20, 30); the other side starts again at one
    // step.
    m_bubbleSeconds = m_bubbleSide == side ? m_bubbleSeconds + step : step;
    m_bubbleSide = side;
    emit bubbleChanged();
    m_bubbleTimer = Clock::get().singleShot(
        kBubbleMs,
        [this] {
            m_bubbleSide = 0;
            emit bubbleChanged();
        },
        this);
}
