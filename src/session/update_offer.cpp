/*
 * Turns the panel's JSON into a checked offer and answers the time and version questions around
 * it. offerFrom requires the status "ok", lets AppUpdate::fromJson test the fields, and then drops
 * an offer that isNewerVersion does not place above the running build. Product and channel are not
 * tested on that path; belongsTo answers for them separately. The snooze and check-interval rules
 * work only on the times passed in and keep no state.
 */
#include "session/update_offer.h"
#include "base/reply_fields.h"
#include "session/update_settings.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using nlohmann::ordered_json;

namespace {

// Explicit digit classes: \d would take other scripts' digits in Unicode mode.
const QRegularExpression &versionPattern() {
    static const QRegularExpression re(QStringLiteral("^[0-9]+(\\.[0-9]+){0,3}$"));
    return re;
}

const QRegularExpression &sha256Pattern() {
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{64}$"));
    return re;
}

// The numbers of a version without leading zeros, compared as digit strings so
// that no number is too long to compare.
std::optional<QStringList> versionParts(const QString &version) {
    const QString v = version.trimmed();
    if (!versionPattern().match(v).hasMatch()) return std::nullopt;
    QStringList parts = v.split(QLatin1Char('.'));
    for (QString &p : parts) {
        // Stops one short of the end so that a zero survives: "007" becomes "7" and "000" becomes
        // "0".
        int zeros = 0;
        while (zeros < p.size() - 1 && p[zeros] == QLatin1Char('0')) ++zeros;
        p = p.mid(zeros);
    }
    return parts;
}

int compareNumbers(const QString &a, const QString &b) {
    // With leading zeros gone, the longer number is the larger, so "10" beats "9", which plain
    // text order would reverse.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Accepts a JSON integer, a whole float or a numeric text; a missing member or another type gives
// none.
std::optional<qint64> jsonInt(const ordered_json *value) {
    if (!value) return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            // An unsigned value above the signed maximum would turn negative in the conversion.
            if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
            return qint64(u);
        }
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // The limit lies below 2^53, where doubles still hold each whole number exactly; 5.0 gives
        // 5, 5.5 gives none.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
        return qint64(d);
    }
    if (value->is_string()) return parseIntText(QString::fromStdString(value->get<std::string>()).trimmed());
    return std::nullopt;
}

} // namespace

std::optional<AppUpdate> AppUpdate::fromJson(const ordered_json &value) {
    if (!value.is_object()) return std::nullopt;
    AppUpdate u;
    u.version = memberText(value, "version");
    if (!versionPattern().match(u.version).hasMatch()) return std::nullopt;
    // The build number must be readable, but its value is not kept.
    if (!jsonInt(jsonMember(value, "build"))) return std::nullopt;
    const std::optional<qint64> size = jsonInt(jsonMember(value, "size"));
    if (!size || *size <= 0) return std::nullopt;
    u.size = *size;
    // Lower-cased before the match, so an upper-case digest is accepted and stored in the one
    // form.
    u.sha256 = memberText(value, "sha256").toLower();
    if (!sha256Pattern().match(u.sha256).hasMatch()) return std::nullopt;
    const QString url = memberText(value, "url");
    // An address with another scheme is dropped, not refused: the offer still stands if it has a
    // usable path.
    if (url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://"))) u.url = url;
    const QString path = memberText(value, "path");
    if (path.startsWith(QLatin1Char('/'))) u.path = path;
    if (u.url.isEmpty() && u.path.isEmpty()) return std::nullopt;
    const ordered_json *required = jsonMember(value, "required");
    u.required = required && required->is_boolean() && required->get<bool>();
    const ordered_json *notes = jsonMember(value, "notes");
    u.notes = notes ? jsonTextForm(*notes) : QString();
    u.abi = memberText(value, "abi");
    u.product = memberText(value, "product");
    u.channel = memberText(value, "channel");
    return u;
}

bool AppUpdate::belongsTo() const {
    // An empty channel matches nothing, even an offer whose own channel is empty.
    const QString channelOfBuild = updateChannel().trimmed();
    return !channelOfBuild.isEmpty() && product == updateProduct() && channel == channelOfBuild;
}

std::optional<AppUpdate> offerFrom(const ordered_json &answer) {
    if (!answer.is_object()) return std::nullopt;
    const ordered_json *status = jsonMember(answer, "status");
    if (!status || jsonTextForm(*status) != QLatin1String("ok")) return std::nullopt;
    const ordered_json *update = jsonMember(answer, "update");
    if (!update) return std::nullopt;
    std::optional<AppUpdate> offer = AppUpdate::fromJson(*update);
    if (!offer || !isNewerVersion(offer->version)) return std::nullopt;
    return offer;
}

int compareVersions(const QString &version) {
    const QStringList zero{QStringLiteral("0")};
    const QStringList mine = versionParts(version).value_or(zero);
    const QStringList build = versionParts(appVersion()).value_or(zero);
    // Missing places count as "0", so "1.2" equals "1.2.0"; for "1.10" against "1.9" the second
    // place decides and gives 1.
    for (int i = 0; i < 4; ++i) {
        const QString a = mine.value(i, QStringLiteral("0"));
        const QString b = build.value(i, QStringLiteral("0"));
        if (const int c = compareNumbers(a, b); c != 0) return c;
    }
    return 0;
}

bool isNewerVersion(const QString &version) { return versionParts(version) && compareVersions(version) == 1; }

bool snoozed(const QString &offerVersion, const QString &snoozedVersion, const QDateTime &snoozedAt,
             const QDateTime &now) {
    if (snoozedVersion.isEmpty() || snoozedVersion != offerVersion) return false;
    if (now < snoozedAt) return false;
    // Exactly 24 hours after the snooze the offer shows again.
    return snoozedAt.msecsTo(now) < qint64(24) * 3600 * 1000;
}

bool dueCheck(const QDateTime &now, const QDateTime &lastCheck) {
    if (now < lastCheck) return true;
    return lastCheck.msecsTo(now) >= qint64(6) * 3600 * 1000;
}
