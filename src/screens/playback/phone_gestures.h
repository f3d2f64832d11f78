#pragma once
// The phone's touch layer over the full-screen video: a vertical drag on the
// left half changes the brightness, on the right half the volume; a double tap
// seeks 10 s back or forward and shows a bubble that adds up quick repeats; a
// pinch changes the picture fit. PhoneGestures.qml feeds its touches here and
// draws the bubble and the level bar; timers run on the clock seam.
//
// Taps pair up: the second tap within the double-tap window makes the pair a
// double tap, and the tap after it starts a new pair, so four quick taps are
// two double taps. A single tap is told only once the window has passed
// without a second one.

#include "base/clock.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

enum class PhoneLevel { brightness, volume };

// Where the levels a drag changes live (the screen that holds the layer).
class PhoneLevels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the screen")
public:
    using QObject::QObject;
    // A level from 0 to 1.
    virtual QCoro::Task<double> read(PhoneLevel level) = 0;
    virtual void set(PhoneLevel level, double value) = 0;
};

class PhoneGestureState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal areaWidth READ areaWidth WRITE setAreaWidth)
    Q_PROPERTY(qreal areaHeight READ areaHeight WRITE setAreaHeight)
    Q_PROPERTY(int bubbleSide READ bubbleSide NOTIFY bubbleChanged)  // 1 right, -1 left, 0 hidden
    Q_PROPERTY(QString bubbleText READ bubbleText NOTIFY bubbleChanged)
    Q_PROPERTY(bool levelShown READ levelShown NOTIFY levelChanged)
    Q_PROPERTY(bool levelIsVolume READ levelIsVolume NOTIFY levelChanged)
    Q_PROPERTY(qreal shownLevel READ shownLevel NOTIFY levelChanged)
    Q_PROPERTY(QString levelText READ levelText NOTIFY levelChanged)
    Q_PROPERTY(PhoneLevels *levels READ levels WRITE setLevels NOTIFY levelsChanged)
    Q_PROPERTY(int seekStep READ seekStepValue WRITE setSeekStep)
public:
    static constexpr qint64 kBubbleMs = 700;
    static constexpr qint64 kLevelBarMs = 800;
    static constexpr qreal kDragStart = 12;
    static constexpr qreal kPinchOut = 1.15;
    static constexpr qreal kPinchIn = 0.87;
    // The platform's double-click interval, as taps see it.
    static qint64 doubleTapWindowMs();

    explicit PhoneGestureState(QObject *parent = nullptr);
    ~PhoneGestureState() override;

    // Answers a level from 0 to 1; without one (and without levels), levels start at 0.5.
    std::function<QCoro::Task<double>(PhoneLevel)> readLevel;
    int seekStep = 10;
    int seekStepValue() const { return seekStep; }
    void setSeekStep(int seconds) { seekStep = seconds; }
    // The levels a drag reads and sets (besides the levelSet signal); not owned.
    PhoneLevels *levels() const { return m_levels; }
    void setLevels(PhoneLevels *levels);

    qreal areaWidth() const { return m_area.width(); }
    void setAreaWidth(qreal w) { m_area.setWidth(w); }
    qreal areaHeight() const { return m_area.height(); }
    void setAreaHeight(qreal h) { m_area.setHeight(h); }

    // One recogniser's events; a one-finger drag is a scale gesture of one finger.
    Q_INVOKABLE void gestureStart(int fingers, qreal x);
    Q_INVOKABLE void gestureUpdate(int fingers, qreal scale, qreal dx, qreal dy);
    Q_INVOKABLE void gestureEnd();
    // A finished tap at a point: the first of a pair waits out the window, the second is a double tap.
    Q_INVOKABLE void tapAt(qreal x, qreal y);
    // The first touch of a possible double tap.
    Q_INVOKABLE void touchDown(qreal x, qreal y) { m_firstTouch = QPointF(x, y); }
    Q_INVOKABLE void doubleTap();
    bool tapPending() const { return m_tapTimer && m_tapTimer->active(); }

    int bubbleSide() const { return m_bubbleSide; }
    int bubbleSeconds() const { return m_bubbleSeconds; }
    QString bubbleText() const;
    bool levelShown() const { return m_dragActive && m_level.has_value(); }
    std::optional<PhoneLevel> level() const { return m_level; }
    bool levelIsVolume() const { return m_level == PhoneLevel::volume; }
    qreal shownLevel() const { return m_shown; }
    qreal startLevel() const { return m_start; }
    QString levelText() const;
    bool dragActive() const { return m_dragActive; }

signals:
    void tapped();
    void seekRequested(int seconds);
    void levelSet(PhoneLevel level, double value);
    void pinched(bool outwards);
    void bubbleChanged();
    void levelChanged();
    void levelsChanged();

private:
    QCoro::Task<> askLevel(PhoneLevel level);

    QSizeF m_area;
    QPointer<PhoneLevels> m_levels;
    std::optional<QPointF> m_firstTouch;
    Timer m_tapTimer;
    int m_bubbleSide = 0;
    int m_bubbleSeconds = 0;
    Timer m_bubbleTimer;
    std::optional<PhoneLevel> m_level;
    qreal m_start = 0.5;
    qreal m_shown = 0.5;
    QPointF m_offset;
    bool m_dragActive = false;
    Timer m_levelTimer;
    int m_maxFingers = 0;
    qreal m_scale = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
