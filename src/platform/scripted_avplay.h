#pragma once
// An in-process AVPlay controller for tests: records every call, lets the test
// hold initialisation open, fail any call, never finish disposing, and change
// the reported value as the player would.

#include "base/latch.h"
#include "player/avplay.h"

#include <QQuickItem>
#include <QStringList>

#include <memory>

class ScriptedAvPlay final : public AvPlayController {
    Q_OBJECT
public:
    ScriptedAvPlay(QString url, AvPlayFormat format, AvPlayHeaders headers)
        : url(std::move(url)), format(format), headers(std::move(headers)) {}

    const AvPlayValue &value() const override { return current; }
    // Sets the value and signals the change.
    void report(const AvPlayValue &v) {
        current = v;
        emit changed();
    }

    QCoro::Task<> initialize() override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seekTo(qint64 ms) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setSpeed(double speed) override;
    QCoro::Task<QList<AvPlayTrack>> audioTracks() override;
    QCoro::Task<QList<AvPlayTrack>> textTracks() override;
    QCoro::Task<> selectAudioTrack(int number) override;
    QCoro::Task<> selectTextTrack(int number) override;
    QCoro::Task<> setDisplayMode(AvPlayDisplay mode) override;
    QCoro::Task<> dispose() override;
    QQuickItem *createView(QQuickItem *parent) override;

    // Releases a held initialisation.
    void finishInit() { initGate->set(); }

    QString url;
    AvPlayFormat format;
    AvPlayHeaders headers;
    AvPlayValue current;
    QStringList calls;
    QList<AvPlayTrack> audio, text;
    bool holdInit = false;
    QString failing;          // the call that fails ("initialize", "play", ...)
    bool hangDispose = false;
    QSizeF initSize{1920, 1080};
    qint64 initDuration = 0;
    std::shared_ptr<Latch> initGate = std::make_shared<Latch>();
    int views = 0;

private:
    void note(const QString &call);
};

// Makes scripted controllers and keeps every one it made, in order.
struct ScriptedAvPlayMaker {
    QList<std::shared_ptr<ScriptedAvPlay>> made;
    std::function<void(ScriptedAvPlay &)> prepare;
    AvPlayFactory factory();
};
