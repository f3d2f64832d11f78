/*
 * Fetches the recorded exits through a method channel and turns each usable record into one native
 * app-log entry, with the fetch kept apart from the pure conversion of a reply.
 */
#include "player/native_exits.h"

#include "base/app_log.h"
#include "player/method_channel.h"

#include <QDateTime>

int logNativeExits(AppLog &log, const QVariant &reply) {
    int count = 0;
    for (const QVariant &item : reply.toList()) {
        if (item.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap record = item.toMap();
        const QString reason = record.value(QStringLiteral("reason")).toString();
        if (reason.isEmpty()) continue;
        const QVariant at = record.value(QStringLiteral("at"));
        const int t = at.typeId();
        // Only whole-number times count: a time sent as text or as a fraction is dropped, yet its
        // record is still logged, with the plain "exit" as its place.
        const bool integer = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
                             t == QMetaType::ULongLong;
        QString where = QStringLiteral("exit");
        if (integer && at.toLongLong() >= 1) {
            // The ISO text has the form yyyy-MM-ddTHH:mm:ssZ. Its first 16 characters stop before
            // the seconds, so the place gives UTC to the minute.
            const QString iso = QDateTime::fromSecsSinceEpoch(at.toLongLong(), Qt::UTC).toString(Qt::ISODate);
            where += u' ' + iso.left(16);
        }
        const QString msg = QStringLiteral("app_exit ") + reason + QStringLiteral(": ") +
                            record.value(QStringLiteral("msg")).toString();
        log.add(AppLogKind::Native, msg, std::nullopt, where);
        ++count;
    }
    return count;
}

QCoro::Task<int> reportNativeExits(AppLog &log) {
    QVariant reply;
    try {
        reply = co_await MethodChannel(kDeviceChannel).invoke(kExitReasonsMethod);
    } catch (...) {
        co_return 0;
    }
    co_return logNativeExits(log, reply);
}
