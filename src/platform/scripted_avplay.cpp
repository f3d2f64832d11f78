/*
 * Imitates the player without any playback: each coroutine call goes through note(), which logs it
 * and may throw, and only then touches the state. Public fields steer the outcome, so they must be
 * set before the call they affect; the maker's prepare hook does that before the caller gets the
 * controller.
 */
#include "platform/scripted_avplay.h"

#include <stdexcept>

// Logs before throwing, so a refused call still shows in calls. Only the first word is compared:
// failing set to "seekTo" refuses "seekTo 5000".
void ScriptedAvPlay::note(const QString &call) {
    calls.append(call);
    const QString name = call.section(u' ', 0, 0);
    if (!failing.isEmpty() && name == failing) throw std::runtime_error((name + QStringLiteral(" refused")).toStdString());
}

QCoro::Task<> ScriptedAvPlay::initialize() {
    note(QStringLiteral("initialize"));
    if (holdInit) {
        // The local copy keeps the latch alive during the wait.
        auto gate = initGate;
        co_await *gate;
    }
    // Read after the wait, so fields reported meanwhile survive, apart from the three set here.
    // changed() is not emitted.
    AvPlayValue v = current;
    v.initialized = true;
    v.size = initSize;
    v.durationMs = initDuration;
    current = v;
}

QCoro::Task<> ScriptedAvPlay::play() {
    note(QStringLiteral("play"));
    current.playing = true;
    co_return;
}
QCoro::Task<> ScriptedAvPlay::pause() {
    note(QStringLiteral("pause"));
    current.playing = false;
    co_return;
}
QCoro::Task<> ScriptedAvPlay::seekTo(qint64 ms) {
    note(QStringLiteral("seekTo ") + QString::number(ms));
    co_return;
}
QCoro::Task<> ScriptedAvPlay::setVolume(double volume) {
    // The default number format drops trailing zeros: 0.5 logs as "setVolume 0.5", 1.0 as
    // "setVolume 1".
    note(QStringLiteral("setVolume ") + QString::number(volume));
    co_return;
}
QCoro::Task<> ScriptedAvPlay::setSpeed(double speed) {
    note(QStringLiteral("setSpeed ") + QString::number(speed));
    co_return;
}
QCoro::Task<QList<AvPlayTrack>> ScriptedAvPlay::audioTracks() {
    note(QStringLiteral("audioTracks"));
    co_return audio;
}
QCoro::Task<QList<AvPlayTrack>> ScriptedAvPlay::textTracks() {
    note(QStringLiteral("textTracks"));
    co_return text;
}
QCoro::Task<> ScriptedAvPlay::selectAudioTrack(int number) {
    note(QStringLiteral("selectAudioTrack ") + QString::number(number));
    co_return;
}
QCoro::Task<> ScriptedAvPlay::selectTextTrack(int number) {
    note(QStringLiteral("selectTextTrack ") + QString::number(number));
    co_return;
}
QCoro::Task<> ScriptedAvPlay::setDisplayMode(AvPlayDisplay mode) {
    note(QStringLiteral("setDisplayMode ") +
         (mode == AvPlayDisplay::LetterBox ? QStringLiteral("letterbox") : QStringLiteral("fullscreen")));
    co_return;
}
QCoro::Task<> ScriptedAvPlay::dispose() {
    note(QStringLiteral("dispose"));
    if (hangDispose) {
        // Nothing else holds this latch, so it is never set and the await never ends.
        auto never = std::make_shared<Latch>();
        co_await *never;
    }
}

QQuickItem *ScriptedAvPlay::createView(QQuickItem *parent) {
    ++views;
    auto *view = new QQuickItem(parent);
    view->setObjectName(QStringLiteral("avplay-view"));
    return view;
}

AvPlayFactory ScriptedAvPlayMaker::factory() {
    // Captures this, so the maker must outlive the factory.
    return [this](const QString &url, AvPlayFormat format, const AvPlayHeaders &headers) {
        auto c = std::make_shared<ScriptedAvPlay>(url, format, headers);
        if (prepare) prepare(*c);
        made.append(c);
        return std::static_pointer_cast<AvPlayController>(c);
    };
}
