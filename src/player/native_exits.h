#pragma once
// Copies the reasons the previous runs ended, as the native side recorded them
// ("exitReasons" on "quno/device": a list of {"reason", "at", "msg"}), into the
// app log. A failed call logs nothing; malformed records are skipped.

#include <QVariant>
#include <QCoro/QCoroTask>

class AppLog;

inline const QString kExitReasonsMethod = QStringLiteral("exitReasons");

// The number of records logged.
QCoro::Task<int> reportNativeExits(AppLog &log);
// Logs the records of one reply; the count logged.
int logNativeExits(AppLog &log, const QVariant &reply);
