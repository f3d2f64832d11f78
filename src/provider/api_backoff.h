#pragma once
// Per host, the time until which provider API requests are held after a 429
// reply. Shared by every provider client of the run; main loop only.

#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

class ApiBackoff {
public:
    // Holds the address's host for the time the retry-after value asks
    // (none: the header was absent).
    static void note(const QString &address, const std::optional<QString> &retryAfter);
    static bool held(const QString &address);
    // Milliseconds the host is still held; 0 when it is not.
    static qint64 left(const QString &address);
    // The hold in seconds for a retry-after value: a number of seconds or an
    // HTTP date; 60 when absent, unusable, zero or past; at most 900.
    static int secondsFor(const std::optional<QString> &retryAfter, qint64 nowMs);

    // "host" or "host:port" (only a port other than the scheme's default);
    // empty when the address has no host.
    static QString hostOf(const QString &address);

    static constexpr int kDefaultSeconds = 60;
    static constexpr int kMaxSeconds = 900;

    // Tests only: forget every hold.
    static void clearForTests();

private:
    // Host key -> monotonic time (ms) the hold ends. Monotonic so that a change
    // of the system time neither lengthens nor ends a hold.
    static QHash<QString, qint64> &until();
};
