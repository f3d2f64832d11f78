#pragma once
// The live screen's log line for a reconnect.

#include <QString>

// "live_reconnect why=stall min=3 n=1 fmt=hls"; times in ms since the epoch.
QString liveReconnectMsg(int attempt, bool hls, qint64 nowMs, qint64 tunedAtMs, const QString &why);
