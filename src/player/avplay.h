#pragma once
// Our own stand-in for the television's AVPlay video player: a controller for
// one network address with a format hint and request headers. It reports one
// value (initialised, playing, buffering, position, duration, picture size,
// current captions, completed, error description) and signals each change.
// A device build installs the real controller behind this interface.

#include <QList>
#include <QObject>
#include <QPair>
#include <QSizeF>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QQuickItem;

enum class AvPlayFormat { None, Hls, Dash };
enum class AvPlayDisplay { LetterBox, FullScreen };

struct AvPlayValue {
    bool initialized = false;
    bool playing = false;
    bool buffering = false;
    bool completed = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    QSizeF size;
    QStringList captions;
    QString errorDescription;  // empty: no error
};

struct AvPlayTrack {
    int number = 0;
    QString language;
};

class AvPlayController : public QObject {
    Q_OBJECT
public:
    virtual const AvPlayValue &value() const = 0;
    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> seekTo(qint64 ms) = 0;
    virtual QCoro::Task<> setVolume(double volume) = 0;  // 0..1
    virtual QCoro::Task<> setSpeed(double speed) = 0;
    virtual QCoro::Task<QList<AvPlayTrack>> audioTracks() = 0;
    virtual QCoro::Task<QList<AvPlayTrack>> textTracks() = 0;
    virtual QCoro::Task<> selectAudioTrack(int number) = 0;
    virtual QCoro::Task<> selectTextTrack(int number) = 0;
    virtual QCoro::Task<> setDisplayMode(AvPlayDisplay mode) = 0;
    virtual QCoro::Task<> dispose() = 0;
    // The view that shows this controller's video, filling `parent`.
    virtual QQuickItem *createView(QQuickItem *parent) = 0;

signals:
    void changed();
};

using AvPlayHeaders = QList<QPair<QString, QString>>;
using AvPlayFactory =
    std::function<std::shared_ptr<AvPlayController>(const QString &url, AvPlayFormat format, const AvPlayHeaders &headers)>;

// The device's controller factory; none on the desktop. Installed by the platform layer.
AvPlayFactory &avPlayFactory();
