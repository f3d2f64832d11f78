#pragma once
// Diagnostics lines: when the build's switch is on (QUNO_DIAG, off by default),
// each line "HH:mm:ss.zzz <text>" is POSTed as plain text to the diagnostics
// address (QUNO_DIAG_URL), without waiting; failures are ignored. Addresses in the
// text are cut to scheme, host, port and the last path segment's extension.

#include <QString>
#include <QUrl>

#include <optional>

void diag(const QString &text);

// Every address in the text becomes "scheme://host[:port]/…<extension>", or
// "<url>" when it does not parse or has no host; stream paths, user-name and
// password pairs and MAC-shaped texts are taken out as the app log does.
QString diagRedact(const QString &text);
// The line as it would be sent: local time of day, a space, the redacted text.
QString diagLine(const QString &text);

bool diagEnabled();
QUrl diagAddress();
// Test hook: overrides the build's switch and address (none: the build's value).
void diagOverrideForTests(std::optional<bool> enabled, std::optional<QUrl> address = std::nullopt);
