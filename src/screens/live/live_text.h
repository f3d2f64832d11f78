#pragma once
// The live screen's small texts: a reconnect's log line, channel numbers.

#include <QString>

// "live_reconnect why=stall min=3 n=1 fmt=hls"; times in ms since the epoch.
QString liveReconnectMsg(int attempt, bool hls, qint64 nowMs, qint64 tunedAtMs, const QString &why);

// A channel number of at least two digits ("7" → "07"); "00" when it has none.
QString pad2(const QString &num);
