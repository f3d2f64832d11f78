#pragma once
// An update offered by the reseller panel and the rules the session applies to
// it: which offers are valid, which are newer than this build, which belong to
// its product and channel, postponing, and how often to check.

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct AppUpdate {
    QString version;   // 1 to 4 decimal numbers separated by "."
    bool required = false;
    QString notes;
    QString url;       // "https://" or "http://" address of the file, or empty
    QString path;      // "/..." under the panel's origins, or empty
    QString sha256;    // 64 lower-case hex digits
    qint64 size = 0;   // > 0
    QString abi;
    QString product;
    QString channel;

    // The offer in the panel's JSON; none unless every rule holds and it names
    // a url or a path.
    static std::optional<AppUpdate> fromJson(const nlohmann::ordered_json &value);
    // For this build's product and its (non-empty) update channel.
    bool belongsTo() const;

    friend bool operator==(const AppUpdate &, const AppUpdate &) = default;
};

enum class UpdateCheckResult {
    available,
    busy,
    channelNotConfigured,
    deferred,
    disabled,
    failed,
    incompatible,
    noOffer,
    unsupported,
};

// The offer of an "/app_update" answer when its status is "ok", the offer is
// valid and it is newer than this build.
std::optional<AppUpdate> offerFrom(const nlohmann::ordered_json &answer);

// -1, 0 or 1: the version older than, equal to or newer than this build
// (numbers compared over four places; an unreadable version counts as 0).
int compareVersions(const QString &version);
bool isNewerVersion(const QString &version);

// The viewer's postponing still hides the offer: same version, within 24 h of
// the snooze and not before it.
bool snoozed(const QString &offerVersion, const QString &snoozedVersion, const QDateTime &snoozedAt,
             const QDateTime &now);
// An automatic check is due: 6 h after the last one, or at once when the clock went back.
bool dueCheck(const QDateTime &now, const QDateTime &lastCheck);
