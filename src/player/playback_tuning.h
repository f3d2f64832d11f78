#pragma once
// The engine options a new player gets before its first open, by decoder mode
// and stream kind, and the one-line report of a player that decodes too slowly.

#include "player/video_mode.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct PlaybackTuning {
    std::optional<QString> vo;
    std::optional<QString> hwdec;
    // Applied in this order.
    QList<std::pair<QString, QString>> mpv;

    static PlaybackTuning of(bool android, bool live, VideoMode mode);

    // The value set for `name`, or none.
    std::optional<QString> value(const QString &name) const;
    bool operator==(const PlaybackTuning &) const = default;
};

// A line when more than 5 % of 30 s of frames were dropped, or always when
// decoding in software (hwdec "no"); none for an empty hwdec.
std::optional<QString> slowReport(const QString &videoFormat, qint64 decoderDrops, qint64 frameDrops, int height,
                                  const QString &hwdec, int width, double fps);
