#pragma once
// Live channels as the viewer sees them: the catalogue's flat stream list grouped
// into one group per channel and category, the quality variants of each channel
// joined across categories, distinct labels, the order in which variants are tried,
// and the quality families of the player's quality row.
//
// Variants are shared objects: a group and its set hold the same LiveVariant, and
// later steps compare and relabel them by identity. Main loop only.

#include "provider/catalog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class LiveVariant {
public:
    // Label, rank and isAlt follow from the tag.
    LiveVariant(LiveStream stream, QString tag, int order = 0);
    // The same, with rank and isAlt of the tag already known.
    LiveVariant(LiveStream stream, QString tag, int order, int rank, bool isAlt);

    LiveStream stream;
    QString tag;   // quality tag split off the name; empty when none matched
    QString label; // shown in the quality row; distinct within a channel once built
    int rank = 0;  // 0..4
    bool isAlt = false;
    int order = 0; // position in the build's input
};
using LiveVariantPtr = std::shared_ptr<LiveVariant>;

struct LiveGroup {
    QString key;  // "g|<category>|<BASE>" when a tag was split off, else "id|<stream id>"
    QString base; // name without its tag, whitespace collapsed
    bool ungrouped = false;
    QList<LiveVariantPtr> variants; // variant order once built
    std::optional<QString> setKey;  // "q|<BASE>"
    QString name;
    QString badge;
    LiveVariantPtr firstVariant; // first variant in input order
    // The streams of the first variant in input order and in variant order.
    const LiveStream &first() const { return firstVariant->stream; }
    const LiveStream &best() const { return variants.first()->stream; }
    QString icon;
    bool archive = false;
};
using LiveGroupPtr = std::shared_ptr<LiveGroup>;

struct LiveSet {
    QList<LiveVariantPtr> variants; // every variant of the channel, all categories
};

struct LiveFamily {
    int rank = 0;
    QString label;
    int order = 0;
    QList<LiveVariantPtr> variants;
};

class LiveBuild {
public:
    // Category id -> its groups, in the order each group's first stream came.
    QHash<QString, QList<LiveGroupPtr>> byCategory;
    // Stream id -> group (the last occurrence wins for a repeated id).
    QHash<QString, LiveGroupPtr> byStreamId;
    QHash<QString, LiveSet> sets;
    // Category ids in the order their first group came.
    QStringList categoryOrder;
    // Group key -> group, for screens that open a channel by its key.
    QHash<QString, LiveGroupPtr> byKey;

    LiveSet setOf(const LiveGroup &group) const;
};
using LiveBuildPtr = std::shared_ptr<const LiveBuild>;

struct LiveSplit {
    QString base;
    QString tag;
};

struct LiveGroups {
    static QStringList parseTags(const nlohmann::ordered_json &value);
    // Longest first; stable.
    static void sortByLength(QStringList &tags);
    static LiveSplit split(const QString &name, const QStringList &tags);

    // One pass over the whole list. `tags` sorted longest first.
    static LiveBuild build(const std::vector<LiveStream> &streams, const QStringList &tags, bool grouping);
    // The same result, cut into slices of about `sliceMs` with a turn of the event
    // loop between them, so a big list never blocks the loop for long. The result is
    // freed off the main loop when its last holder lets go.
    static QCoro::Task<LiveBuildPtr> buildSliced(LiveList streams, QStringList tags, bool grouping,
                                                 int sliceMs = 9);

    static int rank(const QString &tag);
    static bool isAlt(const QString &tag);
    static QString qualityWord(const QString &tag);
    static QString singleBadge(const QString &name);
    static QStringList distinctLabels(const QStringList &tags);

    // `preferred` first (when given or found from `remembered`), then the rest by
    // rank HD, FHD, SD, UHD/4K, untagged; input order within a rank.
    static QList<LiveVariantPtr> playOrder(const QList<LiveVariantPtr> &variants, const LiveVariantPtr &preferred,
                                           const QString &remembered);
    static QString rememberKey(const QString &base);
    static QStringList streamIds(const QList<LiveVariantPtr> &variants);

    static QList<LiveFamily> families(const QList<LiveVariantPtr> &variants);
    static LiveVariantPtr familyPick(const LiveFamily &family, const QString &remembered);
    static int sourceIndex(const LiveFamily &family, const QString &streamId);
    static LiveVariantPtr nextSource(const LiveFamily &family, const QString &streamId);
    static int familyOf(const QList<LiveFamily> &families, const QString &streamId);
};

// Without trailing quality words: "Canal HD ALT" -> "Canal".
QString cleanChannelName(const QString &name);
// At most three characters for a logo placeholder: "Rede Sol" -> "RS".
QString channelInitials(const QString &name);
