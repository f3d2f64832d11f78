#pragma once
// The desktop back end over libmpv. Every engine call of every instance runs
// under MpvLock, in the order asked. Events come from the engine on the main
// loop; those of a media that was stopped or replaced never reach the streams:
// each open observes the properties under a new group number, after the
// previous file has ended.

#include "player/engine.h"
#include "player/mpv_lock.h"
#include "player/platform_player.h"

#include <QStringList>

#include <memory>
#include <vector>
#include <optional>

class Latch;

// The engine wrapper's configuration.
struct NativePlayerConfig {
    QString logLevel = QStringLiteral("error");
    qint64 bufferSize = 33554432;  // 32 MiB
    QStringList protocolWhitelist{"udp", "rtp", "tcp", "tls", "data", "file", "http", "https", "crypto"};
    bool operator==(const NativePlayerConfig &) const = default;
};

class NativePlayer : public PlatformPlayer {
    Q_OBJECT
public:
    using Config = NativePlayerConfig;

    static const QStringList &observedProperties();
    // Of those, the ones watched for the player's whole life rather than per media.
    static const QStringList &engineProperties();
    static constexpr quint64 kEngineGroup = 1;

    explicit NativePlayer(std::unique_ptr<Engine> engine, Config config);
    explicit NativePlayer(std::unique_ptr<Engine> engine) : NativePlayer(std::move(engine), Config{}) {}
    // With a real libmpv engine: for the default configuration the spare one
    // when one was asked for (waited for if still being made), else one made now.
    static std::shared_ptr<NativePlayer> create(Config config = {});
    // Makes a libmpv engine with the default configuration off the main loop and
    // keeps it for the next create, unless one is kept or on its way already.
    // Creating and starting an engine costs milliseconds of the caller's thread
    // that a play would otherwise wait for. Each libmpv player's dispose asks
    // for one.
    static void prepareSpare();
    // Whether a spare is made and waiting.
    static bool spareReady();
    ~NativePlayer() override;

    Kind kind() const override { return Kind::Mpv; }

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
    qint64 handle() const override;
    QCoro::Task<> dispose() override;

    bool disposed() const { return m_disposed; }
    Engine &engine() { return *m_engine; }

    // Engine access for tuning, the video output and diagnostics, under the same lock.
    // Sets each in order; a refused one is noted and skipped. Answers how many took.
    QCoro::Task<int> setProperties(QList<std::pair<QString, QString>> properties);
    // Each read in order; a failed read is none.
    QCoro::Task<QList<std::optional<QVariant>>> readProperties(QStringList names);
    // Whether the video output can show a picture now; until it can, files load
    // without video (an output missing at load time would drop the video for good).
    void setVideoOutputReady(std::function<bool()> ready) { m_videoReady = std::move(ready); }
    // After a video output appears late (the view came after the file): picks the video again.
    QCoro::Task<> reselectVideo();

private:
    struct Configured {};
    // An engine that has its creation options and was started already.
    NativePlayer(std::unique_ptr<Engine> engine, Config config, Configured);
    static std::unique_ptr<Engine> configured(std::unique_ptr<Engine> engine, const Config &config);
    QCoro::Task<> stopLocked();
    void ensureUsable() const;
    void onEvent(const EngineEvent &e);
    void onProperty(const QString &name, const QVariant &value);
    using PropertyHandler = void (*)(NativePlayer &self, const QVariant &value, bool has);
    static const std::vector<std::pair<QString, PropertyHandler>> &propertyTable();
    QCoro::Task<MpvLock::Guard> lockUsable();
    // Sets one engine property under the lock; `then` (may be empty) runs before the lock is let go.
    QCoro::Task<> setLocked(QString name, QString value, std::function<void()> then);
    void updateBuffering();
    void resetState();
    void setPlaying(bool v);
    void watchEngine();

    std::unique_ptr<Engine> m_engine;
    std::function<bool()> m_videoReady;
    bool m_disposed = false;
    quint64 m_group = 0;     // observation group of the current media; 0: none
    quint64 m_groupSeq = kEngineGroup;
    bool m_loaded = false;      // a loadfile since the playlist was last cleared
    bool m_engineWatched = false;
    qint64 m_activeEntry = -1;  // playlist entry of the current media until its end
    qint64 m_startedEntry = -1; // an entry that started before the load was answered
    std::shared_ptr<Latch> m_endLatch;
    bool m_pause = true, m_coreIdle = false, m_pausedForCache = false, m_eof = false, m_started = false;
};
