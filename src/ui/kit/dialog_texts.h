#pragma once
// Texts of the notices built on dialogs: why a video did not play, and why a
// provider list did not open.

#include <QString>

#include <optional>

// `online`: the device's connectivity when known.
QString playErrorTitle(bool isLive, std::optional<bool> online);
std::optional<QString> playErrorHint(std::optional<bool> online);
// For "refused", "expired", "down" or "invalid" (empty counts as "invalid").
QString listIssueReasonText(const QString &reason);
