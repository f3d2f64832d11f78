/*
 * Chooses engine options from platform, stream kind and decoder mode, and judges from drop
 * counters whether decoding was slow enough to report. Compat returns before anything is set,
 * Android gets a fixed list with its own vo and hwdec, and the desktop gets options for live
 * streams only, leaving vo and hwdec absent.
 */
#include "player/playback_tuning.h"

#include <cmath>

PlaybackTuning PlaybackTuning::of(bool android, bool live, VideoMode mode) {
    PlaybackTuning t;
    if (mode == VideoMode::Compat) return t;

    // Stays empty for on-demand streams, so appending it on Android adds nothing and the desktop
    // list ends up empty.
    QList<std::pair<QString, QString>> liveBase;
    if (live) {
        liveBase = {{"demuxer-lavf-analyzeduration", "1.5"}, {"demuxer-max-back-bytes", "8388608"}};
    }

    if (android) {
        t.mpv = {
            {"scale", "bilinear"},
            {"dscale", "bilinear"},
            {"cscale", "bilinear"},
            {"dither-depth", "no"},
            {"correct-downscaling", "no"},
            {"linear-downscaling", "no"},
            {"sigmoid-upscaling", "no"},
            {"deband", "no"},
            {"hdr-compute-peak", "no"},
            {"cache-on-disk", "no"},
            {"ao", "audiotrack,opensles"},
        };
        if (!live) t.mpv.append(std::pair<QString, QString>("network-timeout", "15"));
        t.mpv.append(std::pair<QString, QString>("stream-lavf-o", live ? "reconnect=1,reconnect_streamed=1,reconnect_delay_max=2"
                                            : "reconnect=1,reconnect_delay_max=4"));
        t.mpv.append(std::pair<QString, QString>("vd-lavc-skiploopfilter", "nonref"));
        t.mpv.append(liveBase);
        t.vo = QStringLiteral("gpu");
        t.hwdec = QStringLiteral("mediacodec,mediacodec-copy");
        return t;
    }

    t.mpv = liveBase;
    if (live) {
        t.mpv.append(std::pair<QString, QString>("cache-secs", "2"));
        t.mpv.append(std::pair<QString, QString>("demuxer-readahead-secs", "2"));
        t.mpv.append(std::pair<QString, QString>("audio-buffer", "0.2"));
    }
    return t;
}

std::optional<QString> PlaybackTuning::value(const QString &name) const {
    // The first match wins. The vo and hwdec fields are not part of this list and are not found
    // here.
    for (const auto &[k, v] : mpv)
        if (k == name) return v;
    return std::nullopt;
}

std::optional<QString> slowReport(const QString &videoFormat, qint64 decoderDrops, qint64 frameDrops, int height,
                                  const QString &hwdec, int width, double fps) {
    if (hwdec.isEmpty()) return std::nullopt;
    // Frames due in 30 s: 25 fps gives 750, and an unknown rate passed as 0 gives 0.
    const qint64 expected = std::llround(fps * 30.0);
    const qint64 drops = frameDrops + decoderDrops;
    // Software decoding is always worth a line; a hardware decoder only when it drops.
    if (hwdec != QLatin1String("no")) {
        // The 5 % limit in whole numbers: of 750 frames, 37 drops make 740 and stay quiet, while
        // 38 make 760 and are reported. Without a usable frame rate there is no share to compute,
        // so a hardware decoder gives no line.
        if (expected <= 0 || drops * 20 <= expected) return std::nullopt;
    }
    QStringList parts;
    parts << QStringLiteral("slow hwdec=%1 drops=%2/%3").arg(hwdec).arg(drops).arg(expected);
    if (!videoFormat.isEmpty()) parts << videoFormat;
    if (width > 0 && height > 0) parts << QStringLiteral("%1x%2").arg(width).arg(height);
    return parts.join(QLatin1Char(' '));
}
