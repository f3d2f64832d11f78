#pragma once
// The television back end: a player that speaks the command-and-event protocol
// of its transport. Every command is stamped with the open generation (raised
// on release) and the error generation (raised by every error event); a
// command answered after release no longer counts, and a failure after either
// moved is not reported again.

#include "player/platform_player.h"
#include "player/samsung_transport.h"

#include <memory>

class QQuickItem;

class SamsungPlayer : public PlatformPlayer {
    Q_OBJECT
public:
    static std::shared_ptr<SamsungPlayer> create(std::shared_ptr<SamsungTransport> transport);
    ~SamsungPlayer() override;

    Kind kind() const override { return Kind::Samsung; }

    QCoro::Task<> open(Media media, bool play = true) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(qint64 positionMs) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setVideoTrack(VideoTrack track) override;
    QCoro::Task<> setAudioTrack(AudioTrack track) override;
    QCoro::Task<> setSubtitleTrack(SubtitleTrack track) override;
    QCoro::Task<> dispose() override;

    // Sends a command; whether it still counts when answered.
    QCoro::Task<bool> command(QString name, QVariantMap arguments = QVariantMap());
    // Applies one event of the transport.
    void applyEvent(const QVariantMap &event);
    QQuickItem *buildView(QQuickItem *parent);
    bool released() const { return m_released; }
    bool videoReadyReported() const { return m_videoReadyReported; }
    SamsungTransport *transport() const { return m_transport.get(); }

signals:
    // True once per open, at its first picture of a known size.
    void videoReady(bool ready);

private:
    explicit SamsungPlayer(std::shared_ptr<SamsungTransport> transport);
    QCoro::Task<> release();
    std::shared_ptr<SamsungPlayer> self() { return std::static_pointer_cast<SamsungPlayer>(shared_from_this()); }

    std::shared_ptr<SamsungTransport> m_transport;
    QMetaObject::Connection m_events;
    bool m_released = false;
    bool m_videoReadyReported = false;
    bool m_videoReadyClosed = false;
    int m_openGen = 0;
    int m_errorGen = 0;
};

// "samsung:" + the message when it is 1 to 100 of a-z, A-Z, 0-9, "_", ":", " ", "-"; else "samsung:playback_error".
QString samsungErrorText(const QString &message);
