/*
 * Builds the two texts from their arguments alone; even the current time is passed in.
 */
#include "screens/live/live_text.h"

#include <algorithm>

QString liveReconnectMsg(int attempt, bool hls, qint64 nowMs, qint64 tunedAtMs, const QString &why) {
    // A clock set back since tuning counts as 0 minutes. Part minutes are dropped: 200,000 ms
    // gives 3.
    const qint64 minutes = std::max<qint64>(0, nowMs - tunedAtMs) / 60000;
    return QStringLiteral("live_reconnect why=%1 min=%2 n=%3 fmt=%4")
        .arg(why)
        .arg(minutes)
        .arg(attempt)
        .arg(hls ? QStringLiteral("hls") : QStringLiteral("ts"));
}

QString pad2(const QString &num) { return num.isEmpty() ? QStringLiteral("00") : num.rightJustified(2, u'0'); }
