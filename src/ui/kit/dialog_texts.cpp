/*
 * Chooses string keys from connectivity and stream kind, or from a list's reason code, and returns
 * their translations; with connectivity unknown the title stays general and there is no hint.
 */
#include "ui/kit/dialog_texts.h"

#include "ui/kit/ui_strings.h"

QString playErrorTitle(bool isLive, std::optional<bool> online) {
    if (!online) return tr(QStringLiteral("play_error"));
    if (!*online) return tr(QStringLiteral("fl_err_offline"));
    return tr(isLive ? QStringLiteral("fl_err_channel_off") : QStringLiteral("fl_err_video_off"));
}

std::optional<QString> playErrorHint(std::optional<bool> online) {
    if (!online) return std::nullopt;
    return tr(*online ? QStringLiteral("fl_err_off_hint") : QStringLiteral("fl_err_offline_hint"));
}

QString listIssueReasonText(const QString &reason) {
    // "down" looks up "list_reason_down"; an empty reason looks up "list_reason_invalid".
    const QString code = reason.isEmpty() ? QStringLiteral("invalid") : reason;
    QString text = tr(QStringLiteral("list_reason_") + code);
    if (code != QLatin1String("expired")) text += QLatin1Char(' ') + tr(QStringLiteral("list_maybe_expired"));
    return text;
}
