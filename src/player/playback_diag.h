#pragma once
// Rebuffering reports of a live channel: at most one line per stream in 5 minutes.

#include "player/video_mode.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

class LiveStallReport {
public:
    static constexpr qint64 kQuietMs = 300000;

    // `sinceMs`: wall time (ms since the epoch) when the channel was tuned.
    std::optional<QString> check(bool hls, VideoMode mode, qint64 sinceMs, int rebuffers, qint64 stalledMs,
                                 const QString &id);

private:
    QHash<QString, qint64> m_lastReport;  // stream id → wall time of its last line
};
