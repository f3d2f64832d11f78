/*
 * Decides whether a rebuffering live channel deserves a report line and formats it, remembering
 * per stream id when the last line was given.
 */
#include "player/playback_diag.h"

#include "base/clock.h"

std::optional<QString> LiveStallReport::check(bool hls, VideoMode mode, qint64 sinceMs, int rebuffers,
                                              qint64 stalledMs, const QString &id) {
    if (rebuffers < 3 || id.isEmpty()) return std::nullopt;
    const qint64 now = Clock::get().nowMs();
    const auto last = m_lastReport.constFind(id);
    if (last != m_lastReport.constEnd() && now - *last < kQuietMs) return std::nullopt;
    // Stored only when a line is returned, so calls refused during the quiet time do not prolong
    // it.
    m_lastReport.insert(id, now);
    // Whole minutes, rounded down: 150000 ms gives 2.
    const qint64 minutes = (now - sinceMs) / 60000;
    return QStringLiteral("live_stall id=%1 min=%2 rebuffers=%3 stalled=%4s fmt=%5 mode=%6")
        .arg(id)
        .arg(minutes)
        .arg(rebuffers)
        .arg(stalledMs / 1000)
        .arg(hls ? QStringLiteral("hls") : QStringLiteral("ts"))
        .arg(VideoModeX::name(mode));
}
