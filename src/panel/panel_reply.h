#pragma once
// What the system reads out of the reseller panel's replies. Every reader is
// lenient: a field of the wrong JSON type counts as absent; none throws.

#include "panel/panel_response.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// One provider list that the panel assigns to the device.
struct PanelList {
    QString id;
    QString url;
    QString name;

    static std::optional<PanelList> fromJson(const nlohmann::ordered_json &value);
    nlohmann::ordered_json toJson() const;
    bool operator==(const PanelList &) const = default;
};

// A notice the panel shows on the home screen.
struct PanelMessage {
    QString id;
    QString title;   // at most 60 code units
    QString body;    // at most 400 code units and 10 lines
    QString titleEn;
    QString bodyEn;
    bool warning = false;
    bool once = false;
    std::optional<QDateTime> until;

    static std::optional<PanelMessage> fromJson(const nlohmann::ordered_json &value);
    QString titleFor(const QString &lang) const;
    QString bodyFor(const QString &lang) const;
};

// Which ways of signing in the entry screen offers.
struct LoginOptions {
    bool mac = true;
    bool partner = false;
    bool demo = true;

    static LoginOptions fromJson(const nlohmann::ordered_json &value);
    bool operator==(const LoginOptions &) const = default;
    QString toString() const;
};

enum class LoginSource { Mac, Partner, Demo };
enum class PanelOutcome { Pending, Approved, NoList };

struct PanelDecision {
    PanelOutcome outcome = PanelOutcome::Pending;
    std::optional<PanelList> list;  // only for approved
};

// The panel's answer about the device (the "data" object of a reply).
struct PanelData {
    QString deviceKey;
    bool hasOwnPlaylist = false;
    QList<PanelList> lists;
    LoginOptions loginOptions;
    QString activationUrl;
    LoginSource loginSource = LoginSource::Mac;
    QString partnerName;
    QStringList qualityTags;
    QString demoUrl;
    QList<PanelMessage> messages;  // at most 3
    QStringList homeLiveChannels;  // at most 30

    static PanelData fromJson(const nlohmann::ordered_json &data);
    PanelDecision decide(const QString &storedPlaylistId) const;

    // The body's error code: "code" of a body whose "status" is "error" ("generic" without one).
    static std::optional<QString> errorCode(const nlohmann::ordered_json &body);
    // Text keys of a failed removal and a failed partner sign-in.
    static QString removeErrKey(const QString &code);
    static QString loginErrKey(const QString &code);
};

// One of the home screen's featured titles.
struct TmdbPick {
    qint64 id = 0;
    QString title;
    QString originalTitle;
    int year = 0;

    static std::optional<TmdbPick> fromJson(const nlohmann::ordered_json &value);
    nlohmann::ordered_json toJson() const;
    bool operator==(const TmdbPick &) const = default;
};

struct TmdbFeatured {
    QList<TmdbPick> movies;
    QList<TmdbPick> series;

    static TmdbFeatured fromJson(const nlohmann::ordered_json &value);
    nlohmann::ordered_json toJson() const;
    bool isEmpty() const { return movies.isEmpty() && series.isEmpty(); }
};
