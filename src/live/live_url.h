#pragma once
// Live stream addresses: the forms a server may serve a stream under, the order in
// which a channel's candidates are tried, and the per-server memory of the form that
// last played steadily. Addresses carry the list's credentials: log forLog() only.

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

enum class StreamFormat { Auto, Hls, Ts };

struct StreamFormatX {
    static QString name(StreamFormat format);
    // "hls" and "ts" in any letter case; anything else, and none, is auto.
    static StreamFormat parse(const QString &stored);
    // The form kinds the format allows, in table order.
    static QStringList allowedKinds(StreamFormat format);
};

struct LiveCandidate {
    QString kind;
    QString url;
    bool hls = false;

    // Kind and host only: the address itself holds user name and password.
    QString forLog() const;
    bool operator==(const LiveCandidate &) const = default;
};

struct LivePlanEntry {
    LiveCandidate c;
    int variant = 0; // position in the stream-id list given to plan()
    bool operator==(const LivePlanEntry &) const = default;
};

struct LiveUrlMemory {
    StreamFormat format = StreamFormat::Auto;
    // Server key -> kind, in insertion order (kept as stored).
    std::vector<std::pair<QString, QString>> servers;

    QString remembered(const QString &server) const;
    // True when the memory changed (the caller then saves it).
    bool remember(const QString &server, const QString &kind);

    nlohmann::ordered_json toJson() const;
    QString toJsonText() const;
    // Never fails: anything unusable, or a memory of another format, reads as empty.
    static LiveUrlMemory fromJson(const nlohmann::ordered_json &value, StreamFormat current);
    static LiveUrlMemory fromJsonText(const QString &text, StreamFormat current);

    bool operator==(const LiveUrlMemory &) const = default;
};

// Who the addresses are for: the list's sign-in server (the memory's key), the base
// address in use (the list's server or another route to it), and the credentials.
struct LiveUrlAccount {
    QString listServer;
    QString server;
    QString username;
    QString password;
};

struct LiveUrl {
    static bool isKind(const QString &kind);
    static QString serverKey(const QString &server);
    static QList<LiveCandidate> candidates(const LiveUrlMemory &memory, const QString &streamId,
                                           const LiveUrlAccount &account);
    // Stream ids in play order; the wanted form first across every variant, then the
    // remaining forms variant by variant.
    static QList<LivePlanEntry> plan(const LiveUrlMemory &memory, const QStringList &streamIds,
                                     const LiveUrlAccount &account);
};
