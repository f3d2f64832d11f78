#pragma once
// Engine notes that are neither an app error nor a playback failure (an option
// this engine lacks, a refused property): printed for whoever reads the console.

#include <QString>

void playerNote(const QString &text);

// Addresses inside an engine message reduced to scheme and host: stream
// addresses carry the list's user name and password in their path.
QString redactAddresses(const QString &text);
