#pragma once
// The television back end: a player that speaks the command-and-event protocol
// of its transport. Every command is stamped with the open generation (raised
// on release) and the error generation (raised by every error event); a
// command answered after release no longer counts, and a failure after either
// moved is not reported again.

#include "player/hosted_player.h"
#include "player/samsung_transport.h"

#include <memory>

class QQuickItem;

class SamsungPlayer : public HostedPlayer {
    Q_OBJECT
public:
    static std::shared_ptr<SamsungPlayer> create(std::shared_ptr<SamsungTransport> transport);
    ~SamsungPlayer() override;

    Kind kind() const override { return Kind::Samsung; }

    QCoro::Task<> open(Media media, bool play = true) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(qint64 positionMs) override;
    QCoro::Task<> setVideoTrack(VideoTrack track) override;
    QCoro::Task<> setAudioTrack(AudioTrack track) override;
    QCoro::Task<> setSubtitleTrack(SubtitleTrack track) override;
    QCoro::Task<> dispose() override;

    QCoro::Task<bool> command(QString name, QVariantMap arguments = QVariantMap()) override;
    // Applies one event of the transport.
    void applyEvent(const QVariantMap &event);
    QQuickItem *buildView(QQuickItem *parent);
    bool videoReadyReported() const { return m_videoReadyReported; }
    SamsungTransport *transport() const { return m_transport.get(); }

signals:
    // True once per open, at its first picture of a known size.
    void videoReady(bool ready);

private:
    explicit SamsungPlayer(std::shared_ptr<SamsungTransport> transport);
    QCoro::Task<> release();

    std::shared_ptr<SamsungTransport> m_transport;
    QMetaObject::Connection m_events;
    bool m_videoReadyReported = false;
    bool m_videoReadyClosed = false;
    int m_openGen = 0;
    int m_errorGen = 0;
};
