/*
 * Runs one player on one engine: app calls turn into engine commands and property writes, while
 * engine events come back through a sink, update the state record and are pushed to the stream.
 * The asynchronous operations hold the process-wide lock from their first engine request to their
 * last reply, so those of different players do not mix. An open observes properties under a fresh
 * group number, and events of a group no longer current are dropped. The id of the active playlist
 * entry ties a load to its start and end events. A spare engine can be built on another thread
 * ahead of time for the next player with a default config.
 */
#include "player/native_player.h"

#include "base/latch.h"
#include "base/tasks.h"
#include "player/mpv_engine.h"
#include "player/mpv_lock.h"
#include "player/player_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

#include <clocale>
#include <cmath>
#include <future>
#include <vector>

namespace {
const QString kPause = QStringLiteral("pause");

// A list is mpv's positional command form; loadfileCommand builds the map form instead because it
// names its arguments.
QVariant commandOf(const QStringList &parts) {
    QVariantList list;
    for (const QString &p : parts) list.append(p);
    return list;
}

// Braced lists are built here, outside the coroutines (the GCC 12 rule in base/tasks.h).
QVariant stopCommand() { return commandOf(QStringList{QStringLiteral("stop")}); }
// In mpv this command keeps the entry being played, so stopLocked sends it after stop.
QVariant clearCommand() { return commandOf(QStringList{QStringLiteral("playlist-clear")}); }
// mpv takes seconds: 83456 ms becomes "83.4560". QString::number writes a decimal point whatever
// the locale.
QVariant seekCommand(qint64 positionMs) {
    const QString secs = QString::number(double(positionMs) / 1000.0, 'f', 4);
    return commandOf(QStringList{QStringLiteral("seek"), secs, QStringLiteral("absolute")});
}
// "append" only queues the file; open starts it by setting playlist-pos. The options map applies
// to this one file, so a start position does not leak into the next: startMs 90500 gives start
// "90.500".
QVariant loadfileCommand(const Media &media, bool withVideo) {
    QVariantMap args{{"name", "loadfile"}, {"url", media.uri}, {"flags", "append"}};
    QVariantMap options;
    // A start of 0 would make a stream that can't seek fail: only a real position is passed.
    if (media.startMs && *media.startMs > 0)
        options.insert("start", QString::number(double(*media.startMs) / 1000.0, 'f', 3));
    if (!withVideo) options.insert("vid", "no");
    if (!options.isEmpty()) args.insert("options", options);
    return args;
}
Playlist playlistOf(const Media &media) {
    Playlist p;
    p.medias.append(media);
    return p;
}

// Rounds to the nearest millisecond: 12.3456 s gives 12346. An invalid value would read as 0, so
// the callers test for a value first.
qint64 secondsToMs(const QVariant &v) { return qint64(std::llround(v.toDouble() * 1000.0)); }

// Keeps a missing key apart from a real 0: nullopt for the first, 0 for the second.
std::optional<int> optInt(const QVariantMap &m, const char *key) {
    const auto it = m.constFind(QLatin1String(key));
    if (it == m.constEnd() || !it->isValid()) return std::nullopt;
    return int(it->toLongLong());
}

// A key that is missing from the map gives 0 or an empty string, since value() then returns an
// invalid QVariant.
VideoParams videoParamsOf(const QVariantMap &m) {
    VideoParams p;
    p.pixelFormat = m.value("pixelformat").toString();
    p.hwPixelFormat = m.value("hw-pixelformat").toString();
    p.w = m.value("w").toInt();
    p.h = m.value("h").toInt();
    p.dw = m.value("dw").toInt();
    p.dh = m.value("dh").toInt();
    p.aspect = m.value("aspect").toDouble();
    p.par = m.value("par").toDouble();
    p.colorMatrix = m.value("colormatrix").toString();
    p.colorLevels = m.value("colorlevels").toString();
    p.primaries = m.value("primaries").toString();
    p.gamma = m.value("gamma").toString();
    p.light = m.value("light").toString();
    p.chromaLocation = m.value("chroma-location").toString();
    p.stereoIn = m.value("stereo-in").toString();
    p.sigPeak = m.value("sig-peak").toDouble();
    p.rotate = m.value("rotate").toInt();
    p.averageBpp = m.value("average-bpp").toInt();
    return p;
}

// Sorts mpv's flat list by type and drops entries of other types. mpv numbers tracks per type, so
// video "1" and audio "1" can both exist and an id means nothing without its type.
Tracks tracksOf(const QVariantList &list) {
    Tracks t;
    for (const QVariant &v : list) {
        const QVariantMap m = v.toMap();
        const QString type = m.value("type").toString();
        const QString id = QString::number(m.value("id").toLongLong());
        if (type == QLatin1String("video")) {
            VideoTrack vt{id, optInt(m, "demux-h"), std::nullopt, optInt(m, "demux-w")};
            // The demuxer's figure wins even when it is 0; the HLS figure is used only when that
            // key is absent.
            if (auto b = optInt(m, "demux-bitrate")) vt.bitrate = *b;
            else if (auto hb = optInt(m, "hls-bitrate")) vt.bitrate = *hb;
            t.video.append(vt);
        } else if (type == QLatin1String("audio")) {
            t.audio.append(AudioTrack{id, m.value("title").toString(), m.value("lang").toString()});
        } else if (type == QLatin1String("sub")) {
            t.subtitle.append(SubtitleTrack{id, m.value("title").toString(), m.value("lang").toString()});
        }
    }
    return t;
}

// writableLocation only names a folder, and may give an empty string, so the temp folder stands in
// and the path is created here.
QString demuxerCacheDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/demuxer");
    QDir().mkpath(dir);
    return dir;
}

// The creation options, then the start.
void configureEngine(Engine &engine, const NativePlayerConfig &config, const QString &cacheDir) {
    // The same size limits the data read ahead and the data kept behind the position, so the two
    // together may reach twice bufferSize.
    const QString buffer = QString::number(config.bufferSize);
    // Commas separate the entries of this option, so the whitelist is put in brackets to keep its
    // own commas: http and tcp give protocol_whitelist=[http,tcp].
    const QString lavf = QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_whitelist=[%1]")
                             .arg(config.protocolWhitelist.join(QLatin1Char(',')));
    // These go in before initialize(), as some mpv options count only then. Several carry the rest
    // of the player: "idle" keeps the engine alive on the empty playlist stopLocked leaves, and
    // "keep-open" holds a file at its end, so a normal finish shows as eof-reached and not as an
    // EndFile event.
    const QList<std::pair<QString, QString>> options{
        {"vid", "no"},
        {"idle", "yes"},
        {"pause", "yes"},
        {"keep-open", "yes"},
        {"audio-display", "no"},
        {"network-timeout", "5"},
        {"scale", "bilinear"},
        {"dscale", "bilinear"},
        {"dither", "no"},
        {"cache", "yes"},
        {"cache-on-disk", "yes"},
        {"demuxer-cache-dir", cacheDir},
        {"hr-seek", "yes"},
        {"hr-seek-framedrop", "no"},
        {"correct-downscaling", "no"},
        {"linear-downscaling", "no"},
        {"sigmoid-upscaling", "no"},
        {"hdr-compute-peak", "no"},
        {"subs-fallback", "yes"},
        {"subs-with-matching-audio", "yes"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"demuxer-max-bytes", buffer},
        {"demuxer-max-back-bytes", buffer},
        {"vo", "null"},
        {"demuxer-lavf-o", lavf},
        {"sub-ass", "no"},
        {"sub-visibility", "no"},
        {"secondary-sub-visibility", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        // A frame is drawn when it is due rather than early with the draw then
        // waiting for its time: a wait there holds the window's whole frame.
        {"video-timing-offset", "0"},
        {"title", "Quno"},
    };
    for (const auto &[name, value] : options) {
        int rc = engine.setOption(name, value);
        // libmpv 0.35 still calls the disk cache's folder "cache-dir".
        if (rc < 0 && name == QLatin1String("demuxer-cache-dir")) rc = engine.setOption(QStringLiteral("cache-dir"), value);
        // A refused option is noted and the loop goes on, so an engine that lacks one option still
        // gets the others.
        if (rc < 0) playerNote(QStringLiteral("engine option %1 skipped (%2)").arg(name).arg(rc));
    }
    if (!engine.initialize()) playerNote(QStringLiteral("engine failed to start"));
}

// Picks the log lines that are also pushed as player errors. From "ffmpeg" only text starting with
// "tcp:" counts; its other errors reach the log stream alone. The level must be exactly "error".
bool isReportedError(const EngineEvent &e) {
    if (e.level != QLatin1String("error")) return false;
    static const QStringList prefixes{"file", "vd", "ad", "cplayer", "stream"};
    if (prefixes.contains(e.prefix)) return true;
    return e.prefix == QLatin1String("ffmpeg") && e.text.startsWith(QLatin1String("tcp:"));
}
} // namespace

// watchEngine observes these under kEngineGroup and open leaves them out of the media's group, so
// stopping a media does not end their observation.
const QStringList &NativePlayer::engineProperties() {
    static const QStringList names{"audio-device", "audio-device-list"};
    return names;
}

// Built once from the names in propertyTable, engine properties included; open filters those out.
const QStringList &NativePlayer::observedProperties() {
    static const QStringList names = [] {
        QStringList out;
        for (const auto &entry : propertyTable()) out.append(entry.first);
        return out;
    }();
    return names;
}

// Sets the options on the engine first, then hands it to the constructor that expects a configured
// one. The Configured tag picks that constructor, which create also uses for the spare.
NativePlayer::NativePlayer(std::unique_ptr<Engine> engine, Config config)
    : NativePlayer(configured(std::move(engine), config), config, Configured{}) {}

std::unique_ptr<Engine> NativePlayer::configured(std::unique_ptr<Engine> engine, const Config &config) {
    configureEngine(*engine, config, demuxerCacheDir());
    return engine;
}

// The sink holds a plain this, so both dispose and the destructor clear it. The log level is asked
// for here and not in configureEngine, so a spare engine gets it when a player takes it over.
NativePlayer::NativePlayer(std::unique_ptr<Engine> engine, Config config, Configured) : m_engine(std::move(engine)) {
    m_engine->setEventSink([this](const EngineEvent &e) { onEvent(e); });
    m_engine->requestLogMessages(config.logLevel);
}

namespace {
// The spare engine, made and started on a thread of its own; it moves itself to
// the main loop's thread before it starts, so its wakeups are posted there.
struct Spare {
    // Valid from prepareSpare until create takes the result, which makes valid() the test for
    // "there is a spare". The pointer inside is owning: whoever calls get() must take it into a
    // smart pointer.
    std::future<MpvEngine *> making;
    ~Spare() {
        // Not valid means no spare was asked for, or a player has it. Otherwise get() below first
        // waits for the maker thread to finish.
        if (!making.valid()) return;
        // The process ends: a teardown left running on its own thread would race the exit.
        std::unique_ptr<MpvEngine> left(making.get());
        left->terminateNow();
    }
};
// Built at first use and destroyed at process exit, which is when ~Spare runs.
Spare &spare() {
    static Spare s;
    return s;
}
} // namespace

// Call it on the main loop. At most one spare exists at a time: a second call does nothing until
// create has taken the first.
void NativePlayer::prepareSpare() {
    auto *app = QCoreApplication::instance();
    Spare &s = spare();
    if (!app || s.making.valid()) return;
    // Set here, on the main loop: setlocale is not safe beside other threads.
    std::setlocale(LC_NUMERIC, "C");
    // The captures are evaluated here, before the thread starts, so the folder is looked up and
    // created on the calling thread. launch::async is needed: a deferred task would not run until
    // get(), and spareReady would stay false.
    s.making = std::async(std::launch::async, [home = app->thread(), cacheDir = demuxerCacheDir()] {
        auto *engine = new MpvEngine(MpvEngine::LocaleSet{});
        // Qt lets an object be moved only from the thread it lives in, so this must run on the
        // maker thread.
        engine->moveToThread(home);
        configureEngine(*engine, Config{}, cacheDir);
        return engine;
    });
}

// Polls with a zero wait and does not block. valid() comes first because wait_for on a future
// without a result is undefined.
bool NativePlayer::spareReady() {
    const Spare &s = spare();
    return s.making.valid() && s.making.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The spare was made with a default Config, so only an equal one may take it; any other config
// builds its own engine and leaves the spare waiting. get() empties the future, which allows the
// next prepareSpare. Both paths return a shared_ptr, which the weak_from_this() calls below depend
// on.
std::shared_ptr<NativePlayer> NativePlayer::create(Config config) {
    Spare &s = spare();
    if (s.making.valid() && config == Config{}) {
        // One still on its way is waited for: what is left of its making is
        // never more than making one here.
        std::unique_ptr<Engine> engine(s.making.get());
        return std::shared_ptr<NativePlayer>(new NativePlayer(std::move(engine), std::move(config), Configured{}));
    }
    return std::make_shared<NativePlayer>(std::make_unique<MpvEngine>(), std::move(config));
}

void NativePlayer::watchEngine() {
    // The sound devices belong to the engine, not to a media: watched once per
    // engine. Listing them keeps the engine busy for milliseconds, so they are
    // first asked for once the first file plays or waits paused at its picture,
    // not while it opens.
    if (m_engineWatched) return;
    m_engineWatched = true;
    // stopLocked unobserves the media's group only, and onEvent accepts this group even when no
    // media is open, so device changes keep reaching the state between files.
    for (const QString &name : engineProperties()) m_engine->observe(kEngineGroup, name);
}

// Cleared before the members go, so an event raised while the engine is destroyed cannot reach a
// half-destroyed player.
NativePlayer::~NativePlayer() {
    if (m_engine) m_engine->setEventSink({});
}

// Thrown inside a coroutine, the exception is kept in its task and surfaces when the caller awaits
// it.
void NativePlayer::ensureUsable() const {
    if (m_disposed) throw PlayerDisposedError();
}

qint64 NativePlayer::handle() const {
    ensureUsable();
    return qint64(m_engine->nativeHandle());
}

// Starts from a fresh record, so a field added to PlayerState is reset between media unless it is
// copied over here.
void NativePlayer::resetState() {
    PlayerState s;
    // What belongs to the engine rather than to the media stays.
    s.volume = m_state.volume;
    s.rate = m_state.rate;
    s.pitch = m_state.pitch;
    s.audioDevice = m_state.audioDevice;
    s.audioDevices = m_state.audioDevices;
    m_state = s;
    // Taken as paused until the engine reports; with the flags below cleared too, updateBuffering
    // gives false for a media that has not started.
    m_pause = true;
    m_coreIdle = false;
    m_pausedForCache = false;
    m_eof = false;
    m_started = false;
    m_stream->resetTo(m_state);
}

// The record is written before the push, as in the property handlers, so a listener that reads the
// state finds the new value.
void NativePlayer::setPlaying(bool v) {
    m_state.playing = v;
    m_stream->pushPlaying(v);
}

// The caller must hold the lock, as open and stop do. On return the playlist is empty, no entry is
// active and the state is reset.
QCoro::Task<> NativePlayer::stopLocked() {
    // From here on nothing of the old media is handed on.
    const quint64 old = m_group;
    // With group 0, onEvent drops property, log and StartFile events. EndFile still gets through,
    // because it is matched by entry id, and the wait below needs it.
    m_group = 0;
    if (old) m_engine->unobserve(old);
    // Read before the awaits, since the EndFile event may arrive during them. With entry 7,
    // m_activeEntry still 7 after the commands means the file is yet to end and is waited for; -1
    // means it has ended, and a wait would just run to its deadline.
    const qint64 entry = m_activeEntry;
    // Nothing was ever loaded: nothing to stop, the playlist is empty.
    if (m_loaded) {
        const QVariant stopCmd = stopCommand();
        const QVariant clearCmd = clearCommand();
        auto r1 = co_await m_engine->command(stopCmd);
        auto r2 = co_await m_engine->command(clearCmd);
        Q_UNUSED(r1);
        Q_UNUSED(r2);
        m_loaded = false;
    }
    if (entry >= 0 && m_activeEntry == entry) {
        // Wait until the old file is really gone, so a new observation starts clean.
        auto latch = std::make_shared<Latch>();
        // onEvent takes the latch from here and sets it when the entry ends. The deadline keeps a
        // missing event from holding the lock, and with it all other players, for good.
        m_endLatch = latch;
        auto ended = co_await firstOrDeadline(latch->wait(), 3000);
        Q_UNUSED(ended);
        // After a timeout the latch is still in place. Left there, it would swallow the end of a
        // later file; the comparison makes sure only this call's own latch is removed.
        if (m_endLatch == latch) m_endLatch.reset();
    }
    // Needed after a timeout: an EndFile that comes late no longer matches an active entry and is
    // ignored.
    m_activeEntry = -1;
    resetState();
}

QCoro::Task<MpvLock::Guard> NativePlayer::lockUsable() {
    // Checked again once the lock is ours: the player may have been disposed
    // while this call waited its turn.
    ensureUsable();
    // If the second check throws, the local guard is destroyed and the next waiter gets its turn.
    auto guard = co_await MpvLock::instance().acquire();
    ensureUsable();
    co_return guard;
}

QCoro::Task<> NativePlayer::open(Media media, bool play) {
    // Holds the player alive while the coroutine is suspended. It is declared before the guard and
    // so destroyed after it: releasing the lock resumes the next waiter at once, inside the
    // guard's destructor, and the player must still exist then.
    auto keep = weak_from_this().lock();
    auto guard = co_await lockUsable();
    co_await stopLocked();
    // Group numbers are not reused, so a waiting event of group 4 cannot pass for group 5.
    // Observing comes before the load, so the file's first values are caught.
    m_group = ++m_groupSeq;
    for (const QString &name : observedProperties())
        if (!engineProperties().contains(name)) m_engine->observe(m_group, name);

    // All sent at once, in order: the engine takes them one after the other, and
    // the file starts loading without a round trip to this loop between them.
    m_startedEntry = -1;
    // Without an m_videoReady callback video counts as ready; "vid" is turned off for this file
    // only when the callback returns false.
    const QVariant args = loadfileCommand(media, !m_videoReady || m_videoReady());
    // Sent ahead of the load so a running state left by the last media does not carry over. When
    // play is set, the "no" below follows the load.
    auto paused = m_engine->setProperty(kPause, QStringLiteral("yes"));
    // Set without waiting for the reply: after a refused load the next stopLocked still sends stop
    // and clear.
    m_loaded = true;
    auto loading = m_engine->command(args);
    std::optional<QCoro::Task<int>> resumed;
    if (play) resumed.emplace(m_engine->setProperty(kPause, QStringLiteral("no")));
    // This starts the appended file. Position 0 is surely this one, because stopLocked emptied the
    // playlist.
    auto selected = m_engine->setProperty(QStringLiteral("playlist-pos"), QStringLiteral("0"));
    Q_UNUSED(co_await paused);
    const EngineReply loaded = co_await loading;
    if (loaded.error >= 0) {
        const QVariantMap result = loaded.result.toMap();
        m_activeEntry = result.contains("playlist_entry_id") ? result.value("playlist_entry_id").toLongLong() : 0;
        // Covers a StartFile event that beat the reply. If entry 3 starts while m_activeEntry is
        // -1, onEvent stores 3 in m_startedEntry; the reply then names 3 and the file counts as
        // started here. Otherwise m_started would stay false and buffering would not be shown.
        if (m_startedEntry == m_activeEntry) m_started = true;
        m_state.playlist = playlistOf(media);
        m_stream->pushPlaylist(m_state.playlist);
    }
    if (resumed) {
        Q_UNUSED(co_await *resumed);
        // Reported as soon as the engine has replied, without waiting for the pause property's
        // event.
        if (loaded.error >= 0) setPlaying(true);
    }
    Q_UNUSED(co_await selected);
    // Thrown last, once all replies are in, so no request of this open is still under way when the
    // lock is released.
    if (loaded.error < 0) throw PlayerError(QStringLiteral("[Player.open] the engine refused the address (%1)").arg(loaded.error));
}

QCoro::Task<> NativePlayer::stop() {
    auto keep = weak_from_this().lock();
    auto guard = co_await lockUsable();
    co_await stopLocked();
}

// Takes its arguments by value, since references could dangle once the coroutine suspends. The
// engine's result is ignored and "then" runs either way, still under the lock; keep makes the
// plain this inside it valid.
QCoro::Task<> NativePlayer::setLocked(QString name, QString value, std::function<void()> then) {
    auto keep = weak_from_this().lock();
    auto guard = co_await lockUsable();
    const int rc = co_await m_engine->setProperty(name, value);
    Q_UNUSED(rc);
    if (then) then();
}

// The playing state is not set here; it follows from the observed pause property.
QCoro::Task<> NativePlayer::play() { return setLocked(kPause, QStringLiteral("no"), nullptr); }

QCoro::Task<> NativePlayer::pause() { return setLocked(kPause, QStringLiteral("yes"), nullptr); }

QCoro::Task<> NativePlayer::seek(qint64 positionMs) {
    auto keep = weak_from_this().lock();
    auto guard = co_await lockUsable();
    const QVariant seekCmd = seekCommand(positionMs);
    const EngineReply r = co_await m_engine->command(seekCmd);
    Q_UNUSED(r);
    // Clears the finished state without waiting for eof-reached, whatever the engine answered; a
    // later eof-reached event can set it again.
    m_state.completed = false;
    m_stream->pushCompleted(false);
}

// The number is written with up to six significant digits: 33.333333 is sent as "33.3333".
QCoro::Task<> NativePlayer::setVolume(double volume) {
    return setLocked(QStringLiteral("volume"), QString::number(volume), nullptr);
}

QCoro::Task<> NativePlayer::setRate(double rate) {
    return setLocked(QStringLiteral("speed"), QString::number(rate), nullptr);
}

// The selection changes once the engine has been told, still under the lock.
QCoro::Task<> NativePlayer::setVideoTrack(VideoTrack track) {
    const QString id = track.id;
    return setLocked(QStringLiteral("vid"), id, [this, track] { selectTrack(&Track::video, track); });
}

QCoro::Task<> NativePlayer::setAudioTrack(AudioTrack track) {
    const QString id = track.id;
    return setLocked(QStringLiteral("aid"), id, [this, track] { selectTrack(&Track::audio, track); });
}

QCoro::Task<> NativePlayer::setSubtitleTrack(SubtitleTrack track) {
    const QString id = track.id;
    return setLocked(QStringLiteral("sid"), id, [this, track] { selectTrack(&Track::subtitle, track); });
}

// Only a real MpvEngine prompts a spare; another Engine does not. A second dispose ends in
// PlayerDisposedError from lockUsable.
QCoro::Task<> NativePlayer::dispose() {
    auto keep = weak_from_this().lock();
    // The next player starts on an engine made while this one goes.
    if (dynamic_cast<MpvEngine *>(m_engine.get())) prepareSpare();
    auto guard = co_await lockUsable();
    // Set under the lock: operations queued earlier have finished, and those queued behind fail at
    // the second check in lockUsable.
    m_disposed = true;
    m_group = 0;
    co_await PlatformPlayer::dispose();
    m_engine->setEventSink({});
    // The lock is held until the engine has shut down, so other players' operations wait for it.
    // Making the spare does not take the lock and goes on meanwhile.
    co_await m_engine->terminate();
}

QCoro::Task<int> NativePlayer::setProperties(QList<std::pair<QString, QString>> properties) {
    auto keep = weak_from_this().lock();
    auto guard = co_await lockUsable();
    // All sent at once: the engine takes them in order, and one wait on the
    // main loop serves every reply.
    std::vector<QCoro::Task<int>> sent;
    sent.reserve(size_t(properties.size()));
    // A QCoro task starts running when called, so each request goes out here and not at its
    // co_await.
    for (const auto &[name, value] : properties) sent.push_back(m_engine->setProperty(name, value));
    int applied = 0;
    for (qsizetype i = 0; i < properties.size(); ++i) {
        // Awaited in the order sent; a reply that came sooner is kept in its task. With three
        // properties and the second refused, the result is 2.
        const int rc = co_await sent[size_t(i)];
        if (rc < 0) {
            playerNote(QStringLiteral("engine property %1 skipped (%2)").arg(properties[i].first).arg(rc));
            continue;
        }
        ++applied;
    }
    co_return applied;
}

// The result has one entry per name, in the same order. Here each read is awaited before the next
// is sent.
QCoro::Task<QList<std::optional<QVariant>>> NativePlayer::readProperties(QStringList names) {
    auto keep = weak_from_this().lock();
    auto guard = co_await lockUsable();
    QList<std::optional<QVariant>> out;
    for (const QString &name : names) {
        auto v = co_await m_engine->getProperty(name);
        out.append(std::move(v));
    }
    co_return out;
}

// Selects the video track again for a file that is open but has no picture parameters yet. It is
// not an error to call it at a bad time: a disposed player returns quietly, which is why it takes
// the lock directly and not through lockUsable.
QCoro::Task<> NativePlayer::reselectVideo() {
    auto keep = weak_from_this().lock();
    if (m_disposed) co_return;
    auto guard = co_await MpvLock::instance().acquire();
    // Tested after the lock is ours, as a stop or open ahead in the queue may have changed the
    // file, and its picture may have arrived in the meantime.
    if (m_disposed || m_activeEntry < 0 || m_state.videoParams != VideoParams{}) co_return;
    QString id = m_state.track.video.id;
    if (id == kTrackNo) co_return;
    // With pseudo tracks followed by "1" and "2", this picks "1". If the file has no real video
    // track yet, "auto" is sent as it is.
    if (id == kTrackAuto) {
        // Once the file's tracks are known "auto" no longer picks one: name it.
        for (const auto &t : m_state.tracks.video)
            if (!isPseudoTrackId(t.id)) {
                id = t.id;
                break;
            }
    }
    const int rc = co_await m_engine->setProperty(QStringLiteral("vid"), id);
    Q_UNUSED(rc);
}

void NativePlayer::onEvent(const EngineEvent &e) {
    if (m_disposed) return;
    switch (e.kind) {
    case EngineEvent::Kind::Property:
        // The test for 0 keeps events out while no media is current.
        if (e.group == kEngineGroup || (m_group != 0 && e.group == m_group)) onProperty(e.name, e.value);
        break;
    case EngineEvent::Kind::Log:
        if (m_group == 0) break;
        m_stream->pushLog(redactAddresses(e.prefix + QStringLiteral(": ") + e.text.trimmed()));
        // An error goes to both streams, the log line with its prefix and the error without.
        if (isReportedError(e)) m_stream->pushError(redactAddresses(e.text.trimmed()));
        break;
    case EngineEvent::Kind::StartFile:
        if (m_group == 0) break;
        if (e.entryId == m_activeEntry) m_started = true;
        // The load's reply may come after the file started: kept until it does.
        else if (m_activeEntry < 0) m_startedEntry = e.entryId;
        break;
    case EngineEvent::Kind::EndFile:
        // The second test matters for an event with id -1, which would otherwise equal the "none
        // active" mark.
        if (e.entryId != m_activeEntry || m_activeEntry < 0) break;
        m_activeEntry = -1;
        if (m_endLatch) {
            // The member is emptied before set(), so code woken by it finds no latch pending. The
            // break below then skips the failure handling: this end was asked for, and stopLocked
            // resets the state itself.
            auto latch = m_endLatch;
            m_endLatch.reset();
            latch->set();
            break;
        }
        // Group 0 here means the end arrived while stopLocked still waited for its command
        // replies; the state is left to its reset.
        if (m_group != 0) {
            // The file is gone (failed or cut): neither playing nor waiting for data.
            m_started = false;
            setPlaying(false);
            m_state.buffering = false;
            m_stream->pushBuffering(false);
        }
        break;
    default:
        break;
    }
}

void NativePlayer::updateBuffering() {
    // core-idle is also true when paused or at the end of the file, so those cases are taken out.
    // Started, idle and not paused gives true; pausing turns it false, unless the engine is paused
    // for its cache.
    const bool b = m_started && (m_pausedForCache || (m_coreIdle && !m_pause && !m_eof));
    m_state.buffering = b;
    m_stream->pushBuffering(b);
}

// Every observed engine property and what its change does to the state record.
// The table is the observed list too, so the two cannot drift apart.
const std::vector<std::pair<QString, NativePlayer::PropertyHandler>> &NativePlayer::propertyTable() {
    // The handlers capture nothing and get the player as an argument, so one table serves all
    // players. "has" is false when the engine sent no value: some handlers then keep the old
    // state, others clear it.
    static const std::vector<std::pair<QString, PropertyHandler>> table{
        {QStringLiteral("pause"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            self.m_pause = has ? value.toBool() : true;
            self.setPlaying(!self.m_pause);
            self.updateBuffering();
        }},
        {QStringLiteral("time-pos"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            if (!has) return;
            // A slightly negative time such as -0.02 s becomes 0.
            self.m_state.positionMs = qMax<qint64>(0, secondsToMs(value));
            if (self.m_state.positionMs > 0) self.watchEngine();
            self.m_stream->pushPosition(self.m_state.positionMs);
        }},
        {QStringLiteral("duration"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            if (!has) return;
            self.m_state.durationMs = qMax<qint64>(0, secondsToMs(value));
            self.m_stream->pushDuration(self.m_state.durationMs);
        }},
        {QStringLiteral("playlist-playing-pos"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            // A negative index means that no entry is playing; the last one is kept.
            if (!has || value.toLongLong() < 0) return;
            self.m_state.playlist.index = int(value.toLongLong());
            self.m_stream->pushPlaylist(self.m_state.playlist);
        }},
        {QStringLiteral("volume"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            if (!has) return;
            self.m_state.volume = value.toDouble();
            self.m_stream->pushVolume(self.m_state.volume);
        }},
        {QStringLiteral("speed"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            if (!has) return;
            self.m_state.rate = value.toDouble();
            self.m_stream->pushRate(self.m_state.rate);
        }},
        {QStringLiteral("core-idle"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            self.m_coreIdle = has && value.toBool();
            self.updateBuffering();
        }},
        {QStringLiteral("paused-for-cache"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            self.m_pausedForCache = has && value.toBool();
            self.updateBuffering();
        }},
        {QStringLiteral("demuxer-cache-time"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            if (!has) return;
            self.m_state.bufferMs = qMax<qint64>(0, secondsToMs(value));
            self.m_stream->pushBuffer(self.m_state.bufferMs);
        }},
        {QStringLiteral("cache-buffering-state"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            if (!has) return;
            self.m_state.bufferingPercentage = value.toDouble();
            self.m_stream->pushBufferingPercentage(self.m_state.bufferingPercentage);
        }},
        {QStringLiteral("audio-params"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            // Without a value the map is empty, so empty parameters are pushed and the old ones do
            // not linger.
            const QVariantMap m = value.toMap();
            AudioParams p{m.value("format").toString(), m.value("samplerate").toInt(), m.value("channels").toString(),
                              m.value("channel-count").toInt(), m.value("hr-channels").toString()};
            self.m_state.audioParams = p;
            self.m_stream->pushAudioParams(p);
        }},
        {QStringLiteral("audio-bitrate"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            self.m_state.audioBitrate = has ? std::optional<double>(value.toDouble()) : std::nullopt;
            self.m_stream->pushAudioBitrate(self.m_state.audioBitrate);
        }},
        {QStringLiteral("audio-device"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            if (!has) return;
            // The property carries only the name. The description comes from the last device list
            // and stays empty when that list has not arrived or does not hold the name.
            AudioDevice d{value.toString(), {}};
            for (const auto &known : self.m_state.audioDevices)
                if (known.name == d.name) d.description = known.description;
            self.m_state.audioDevice = d;
            self.m_stream->pushAudioDevice(d);
        }},
        {QStringLiteral("audio-device-list"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            QList<AudioDevice> list;
            for (const QVariant &v : value.toList()) {
                const QVariantMap m = v.toMap();
                list.append(AudioDevice{m.value("name").toString(), m.value("description").toString()});
            }
            // Listeners get at least one entry; a default AudioDevice stands in for an empty list.
            if (list.isEmpty()) list.append(AudioDevice{});
            self.m_state.audioDevices = list;
            self.m_stream->pushAudioDevices(list);
        }},
        {QStringLiteral("video-params"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            // No value gives default parameters, which reselectVideo reads as "no picture yet".
            const VideoParams p = has ? videoParamsOf(value.toMap()) : VideoParams{};
            // A file opened paused (a warm one) has its picture now and waits: a good moment.
            if (has && self.m_pause) self.watchEngine();
            self.m_state.videoParams = p;
            self.m_stream->pushVideoParams(p);
            std::optional<int> w, h;
            // A quarter turn swaps the sides: 1920x1080 with rotate 90 gives 1080 by 1920, while
            // 180 leaves them as they are. Without a display size both stay empty.
            if (p.dw > 0 && p.dh > 0) {
                const bool turned = p.rotate % 180 != 0;
                w = turned ? p.dh : p.dw;
                h = turned ? p.dw : p.dh;
            }
            self.m_state.width = w;
            self.m_state.height = h;
            self.m_stream->pushWidth(w);
            self.m_stream->pushHeight(h);
        }},
        {QStringLiteral("track-list"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            self.m_state.tracks = tracksOf(value.toList());
            self.m_stream->pushTracks(self.m_state.tracks);
        }},
        {QStringLiteral("eof-reached"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            self.m_eof = has && value.toBool();
            self.m_state.completed = self.m_eof;
            self.m_stream->pushCompleted(self.m_eof);
            // Only reaching the end touches the playing state. When eof-reached goes back to
            // false, playing is left to the pause property.
            if (self.m_eof) self.setPlaying(false);
            self.updateBuffering();
        }},
        {QStringLiteral("sub-text"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            // Slot 0 holds the main subtitle and slot 1 the secondary one; both handlers push the
            // whole pair, so a change in one keeps the other's text.
            const int i = 0;
            self.m_state.subtitle[i] = has ? value.toString() : QString();
            self.m_stream->pushSubtitle(self.m_state.subtitle);
        }},
        {QStringLiteral("secondary-sub-text"), [](NativePlayer &self, const QVariant &value, [[maybe_unused]] bool has) {
            const int i = 1;
            self.m_state.subtitle[i] = has ? value.toString() : QString();
            self.m_stream->pushSubtitle(self.m_state.subtitle);
        }},
        {QStringLiteral("idle-active"), [](NativePlayer &, const QVariant &, bool) {}},
    };
    return table;
}

// An invalid value becomes has = false for the handler. A name missing from the table is ignored.
void NativePlayer::onProperty(const QString &name, const QVariant &value) {
    for (const auto &[known, handler] : propertyTable())
        if (known == name) return handler(*this, value, value.isValid());
}
