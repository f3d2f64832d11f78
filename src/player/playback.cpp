#include "player/playback.h"

#include "player/mpv_engine.h"
#include "player/native_player.h"

#include <QVariantList>
#include <QVariantMap>

namespace {
std::shared_ptr<NativePlayer> nativeOf(const std::shared_ptr<Player> &player) {
    if (!player || !player->isNative()) return nullptr;
    return std::static_pointer_cast<NativePlayer>(player->platformPlayerPtr());
}
// Built outside the coroutines (the GCC 12 rule in base/tasks.h).
QStringList decoderListName() { return QStringList{QStringLiteral("decoder-list")}; }
QList<std::pair<QString, QString>> outputProperties(const PlaybackTuning &t) {
    QList<std::pair<QString, QString>> props;
    props.append(std::make_pair(QStringLiteral("vo"), t.vo.value_or(QStringLiteral("libmpv"))));
    props.append(std::make_pair(QStringLiteral("hwdec"), t.hwdec.value_or(QStringLiteral("auto"))));
    props.append(std::make_pair(QStringLiteral("vid"), QStringLiteral("auto")));
    // The view sizes and places the picture itself (fit); the engine fills what it is given.
    props.append(std::make_pair(QStringLiteral("keepaspect"), QStringLiteral("no")));
    return props;
}
// Whether the linked libmpv decodes H.264: its decoder list does not change while
// the app runs, so it is read from the first engine only. Other engines (the
// tests' stand-ins) are asked every time.
std::optional<bool> &libraryHasH264() {
    static std::optional<bool> known;
    return known;
}
bool hasH264(const QList<std::optional<QVariant>> &read) {
    if (read.isEmpty() || !read.first()) return false;
    for (const QVariant &d : read.first()->toList())
        if (d.toMap().value("codec").toString() == QLatin1String("h264")) return true;
    return false;
}
QStringList slowCheckNames() {
    return QStringList{"hwdec-current", "frame-drop-count", "decoder-frame-drop-count", "container-fps",
                       "estimated-vf-fps", "video-format", "video-params/w", "video-params/h"};
}
} // namespace

PlaybackTuning tuningFor(VideoMode mode, bool live) { return PlaybackTuning::of(false, live, mode); }

QCoro::Task<> applyMpv(std::shared_ptr<Player> player, PlaybackTuning tuning) {
    auto native = nativeOf(player);
    if (!native || tuning.mpv.isEmpty()) co_return;
    try {
        const int applied = co_await native->setProperties(tuning.mpv);
        Q_UNUSED(applied);
    } catch (...) {
        // A disposed player: nothing left to tune.
    }
}

QCoro::Task<std::shared_ptr<VideoOutput>> tunedController(std::shared_ptr<Player> player, PlaybackTuning tuning) {
    auto native = nativeOf(player);
    if (!native) throw PlayerError(QStringLiteral("[VideoOutput] needs the libmpv back end"));
    const bool library = dynamic_cast<MpvEngine *>(&native->engine()) != nullptr;
    bool h264 = false;
    if (library && libraryHasH264()) {
        h264 = *libraryHasH264();
    } else {
        const QStringList names = decoderListName();
        const auto read = co_await native->readProperties(names);
        h264 = hasH264(read);
        if (library) libraryHasH264() = h264;
    }
    if (!h264) throw PlayerError(QStringLiteral("[VideoOutput] the engine has no H.264 decoder"));

    const QList<std::pair<QString, QString>> props = outputProperties(tuning);
    // A disposed engine gets no render context (its release hooks have run).
    if (native->disposed()) throw PlayerDisposedError();
    auto output = std::make_shared<VideoOutput>(native, reinterpret_cast<mpv_handle *>(native->engine().nativeHandle()));
    native->addReleaseHook([output]() -> QCoro::Task<> { co_await output->release(); });
    std::weak_ptr<RenderBridge> bridge = output->bridge();
    native->setVideoOutputReady([bridge] {
        auto b = bridge.lock();
        return b && b->hasContext.load();
    });
    // The output exists with its controller, not only once a view draws it: a
    // player opened before its view (a warm one) then loads its video too. The
    // window's render thread makes it while the engine takes the settings.
    auto preparing = output->prepare(VideoOutput::hostWindow());
    const int applied = co_await native->setProperties(props);
    Q_UNUSED(applied);
    const bool prepared = co_await preparing;
    Q_UNUSED(prepared);
    co_return output;
}

QCoro::Task<std::optional<QString>> slowCheck(std::shared_ptr<Player> player) {
    auto native = nativeOf(player);
    if (!native) co_return std::nullopt;
    const QStringList names = slowCheckNames();
    QList<std::optional<QVariant>> v;
    try {
        v = co_await native->readProperties(names);
    } catch (...) {
        co_return std::nullopt;
    }
    auto text = [&](int i) { return v.value(i) ? v.value(i)->toString() : QString(); };
    auto integer = [&](int i) -> qint64 {
        bool ok = false;
        const qint64 n = text(i).toLongLong(&ok);
        return ok ? n : 0;
    };
    const QString hwdec = text(0);
    if (hwdec.isEmpty()) co_return std::nullopt;
    bool ok = false;
    double fps = text(3).toDouble(&ok);
    if (!ok || fps <= 0) {
        fps = text(4).toDouble(&ok);
        if (!ok) fps = 0;
    }
    co_return slowReport(text(5), integer(2), integer(1), int(integer(7)), hwdec, int(integer(6)), fps);
}
