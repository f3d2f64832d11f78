#pragma once
// Viewer profiles. "main" always exists and owns the per-list keys without a
// profile suffix; every added profile has the id "p" + a version 4 UUID.
// The list and the current choice are kept by AppPrefs ("profiles", "profile_current").

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct Profile {
    QString id;
    QString name;   // trimmed; may be empty (screens then show the main profile's default name)
    int color = 0;  // index into the profiles screen's palette, stored as given
    bool kids = false;

    static Profile builtInMain() { return Profile{QStringLiteral("main"), {}, 0, false}; }
    bool isMain() const { return id == QLatin1String("main"); }

    // {"id", "name", "color", "kids"} in this order.
    nlohmann::ordered_json toJson() const;
    // Lenient: absent texts are empty, "color" is a truncated number (else 0),
    // "kids" is true only for JSON true. None when the value is not an object.
    static std::optional<Profile> fromJson(const nlohmann::ordered_json &value);

    bool operator==(const Profile &) const = default;
};
