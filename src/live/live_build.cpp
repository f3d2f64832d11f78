/*
 * Groups live streams into channels whose variants differ by a quality tag at the end of the name,
 * and picks among those variants for playing and switching. The builder first adds the streams,
 * then finishes the groups, then the sets, which join the same channel name across categories.
 * Groups and sets hold the same variant objects, so labels written for a set replace those of its
 * groups. Tags are expected in upper case, longest first. The build runs in one go or in slices on
 * the event loop, with the same steps.
 */
#include "live/live_build.h"

#include "base/clock.h"
#include "base/reply_fields.h"

#include <QStringBuilder>
#include <QThreadPool>

#include <algorithm>
#include <array>

namespace {

// The variant order: better rank, then main feeds before alternatives, then input order.
bool variantBefore(const LiveVariantPtr &a, const LiveVariantPtr &b) {
    if (a->rank != b->rank) return a->rank > b->rank;
    if (a->isAlt != b->isAlt) return !a->isAlt;
    return a->order < b->order;
}

void sortVariants(QList<LiveVariantPtr> &variants) {
    std::stable_sort(variants.begin(), variants.end(), variantBefore);
}

// Writes through the shared pointers, so the new label shows in each list that holds the variant.
// distinctLabels returns one label per tag in the same order, which makes the index valid for both
// lists.
void applyLabels(const QList<LiveVariantPtr> &variants) {
    QStringList tags;
    tags.reserve(variants.size());
    for (const auto &v : variants) tags.append(v->tag);
    const QStringList labels = LiveGroups::distinctLabels(tags);
    for (qsizetype i = 0; i < variants.size(); ++i) variants[i]->label = labels[i];
}

bool isQualityWord(QStringView w) {
    // Words are compared whole and without regard to case, so "hd" counts and "HDTV" does not.
    static const std::array<QLatin1StringView, 9> words{
        QLatin1StringView("FHD"),  QLatin1StringView("HD"),   QLatin1StringView("SD"),
        QLatin1StringView("4K"),   QLatin1StringView("UHD"),  QLatin1StringView("H265"),
        QLatin1StringView("H.265"), QLatin1StringView("HEVC"), QLatin1StringView("ALT")};
    for (auto word : words)
        if (w.compare(word, Qt::CaseInsensitive) == 0) return true;
    return w.compare(QLatin1StringView("ALTERNATIVO"), Qt::CaseInsensitive) == 0;
}

// Provider names carry no-break and other Unicode spaces; treat them all alike.
bool isSpaceChar(QChar c) { return c.isSpace(); }

bool isAscii(const QString &s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

char16_t upperAscii(char16_t c) { return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c; }

// Trimmed with runs of white space collapsed; the string itself, without a copy, when
// it already is.
QString normalised(const QString &name) {
    const qsizetype n = name.size();
    bool clean = n == 0 || (!isSpaceChar(name[0]) && !isSpaceChar(name[n - 1]));
    for (qsizetype i = 0; clean && i < n; ++i) {
        const QChar c = name[i];
        // Reading the next character is within bounds: the test above made sure that the last
        // character is not a space.
        if (isSpaceChar(c) && (c != QLatin1Char(' ') || isSpaceChar(name[i + 1]))) clean = false;
    }
    return clean ? name : name.simplified();
}

// The index of the tag that splits the normalised name, or -1.
qsizetype splitIndex(const QString &norm, const QStringList &tags) {
    // The first match in list order wins, so longer tags have to come first: with "HD" ahead of
    // "FULL HD", the name "News FULL HD" would keep "News FULL" as its base.
    if (tags.isEmpty()) return -1;
    if (isAscii(norm)) {
        // ASCII upper-casing keeps the length: compare in place.
        const qsizetype len = norm.size();
        for (qsizetype t = 0; t < tags.size(); ++t) {
            const QString &tag = tags[t];
            const qsizetype n = tag.size();
            // At least one character has to remain before the space, so a channel named just "HD"
            // is not split. In "News HD" the length is 7 and the tag 2, so the space is expected
            // at index 4 and the comparison starts at 5.
            if (n + 1 >= len || norm[len - n - 1] != QLatin1Char(' ')) continue;
            bool same = true;
            for (qsizetype j = 0; same && j < n; ++j) same = upperAscii(norm[len - n + j].unicode()) == tag[j].unicode();
            if (same) return t;
        }
        return -1;
    }
    // Upper-casing can change the length outside ASCII, as "ß" becomes "SS", so positions are
    // counted in the upper-cased copy. Callers get only the index of the tag and cut their own
    // text from its end.
    const QString upper = norm.toUpper();
    for (qsizetype t = 0; t < tags.size(); ++t) {
        const QString &tag = tags[t];
        const qsizetype n = tag.size();
        if (n + 1 < upper.size() && upper.endsWith(tag) && upper[upper.size() - n - 1] == QLatin1Char(' ')) return t;
    }
    return -1;
}

// The badge of a trimmed name whose cleaned form is known.
QString badgeOf(const QString &trimmed, const QString &clean) {
    // `clean` has to be a prefix of `trimmed`, since only its length is used to find the rest.
    // "News FHD H.265" with the clean form "News" gives "FHD H265".
    if (clean.size() == trimmed.size()) return {};
    QString rest = trimmed.mid(clean.size()).toUpper().trimmed();
    rest.replace(QLatin1String("ALTERNATIVO"), QLatin1String("ALT"));
    rest.replace(QLatin1String("H.265"), QLatin1String("H265"));
    return rest.simplified();
}

void finishGroup(LiveGroup &g) {
    // Taken before the sort, so it stays the variant that came first in the input, not the best
    // one.
    g.firstVariant = g.variants.first();
    sortVariants(g.variants);
    for (const auto &v : g.variants) {
        // After the sort this finds the icon of the best variant that has one. One variant with an
        // archive is enough to mark the whole group.
        if (g.icon.isEmpty() && !v->stream.icon.isEmpty()) g.icon = v->stream.icon;
        if (v->stream.archive) g.archive = true;
    }
    if (g.variants.size() >= 2) {
        g.name = cleanChannelName(g.base);
        applyLabels(g.variants);
        const QString &tag = g.variants.first()->tag;
        const QString word = LiveGroups::qualityWord(tag);
        // The badge comes from the best variant: "FHD ALT" shows as "FHD", while a tag without a
        // quality, such as "ALT", is shown as it is.
        g.badge = word.isEmpty() ? tag : word;
    } else {
        const QString trimmed = g.first().name.trimmed();
        const QString clean = cleanChannelName(trimmed);
        // A set key exists only for a stream split by a tag while grouping. Without one, an
        // ungrouped channel keeps its full name and a grouped one loses its quality words. The
        // badge is read from the stream's real name in each of these cases.
        if (!g.setKey)
            g.name = g.ungrouped ? normalised(g.first().name) : clean;
        else
            g.name = cleanChannelName(g.base);
        g.badge = badgeOf(trimmed, clean);
        g.variants.first()->label = g.badge;
    }
}

// Has to run after the groups are finished, because finishGroup writes labels to the same variants
// and would undo these.
void finishSet(LiveSet &set) {
    // A set of one variant keeps the badge its group gave it (the same stream's name).
    if (set.variants.size() < 2) return;
    sortVariants(set.variants);
    applyLabels(set.variants);
}

// The build as resumable steps, so it can run whole or in slices.
class Builder {
public:
    // Only a reference to the streams is kept, so the vector must outlive the builder. Without
    // grouping the tag list is empty, no name is split and each stream id gets a group of its own.
    Builder(const std::vector<LiveStream> &streams, const QStringList &tags, bool grouping)
        : m_streams(streams), m_tags(grouping ? tags : QStringList()), m_grouping(grouping) {
        m_build.byKey.reserve(qsizetype(streams.size()));
        m_build.byStreamId.reserve(qsizetype(streams.size()));
        if (grouping) m_build.sets.reserve(qsizetype(streams.size() / 4));
        // Rank and alternative flag are worked out once per tag, in lists parallel to `m_tags`,
        // instead of once per stream.
        for (const QString &t : m_tags) {
            m_rank.append(LiveGroups::rank(t));
            m_alt.append(LiveGroups::isAlt(t));
        }
    }

    // Runs until done or until the monotonic clock passes `deadlineMs` (checked
    // every few items); true when the build is complete.
    bool run(qint64 deadlineMs) {
        // The count starts anew in each call and the clock is read at every 64th item, so even a
        // deadline already past lets 63 items through before a pause. That guarantees progress. A
        // negative deadline turns pausing off.
        int done = 0;
        const auto due = [&]() {
            return deadlineMs >= 0 && (++done & 63) == 0 && Clock::get().monotonicMs() >= deadlineMs;
        };
        const qsizetype n = qsizetype(m_streams.size());
        // The cursors are members and a pause comes before the item is handled, so the next call
        // resumes at that same item without skipping or repeating one.
        for (; m_i < n; ++m_i) {
            if (due()) return false;
            addStream(m_i);
        }
        for (; m_g < m_order.size(); ++m_g) {
            if (due()) return false;
            finishGroup(*m_order[m_g]);
        }
        // Collects pointers to the values inside the hash. They stay valid because streams are the
        // only source of new sets and have all been added by now. The list is filled once, even
        // when this phase is resumed.
        if (m_setList.isEmpty() && !m_build.sets.isEmpty()) {
            m_setList.reserve(m_build.sets.size());
            for (auto it = m_build.sets.begin(); it != m_build.sets.end(); ++it) m_setList.append(&it.value());
        }
        for (; m_s < m_setList.size(); ++m_s) {
            if (due()) return false;
            finishSet(*m_setList[m_s]);
        }
        return true;
    }

    // Moves the result out, so call it once, after run has returned true.
    LiveBuild take() { return std::move(m_build); }

private:
    void addStream(qsizetype i) {
        const LiveStream &s = m_streams[size_t(i)];
        const QString norm = normalised(s.name);
        const qsizetype t = splitIndex(norm, m_tags);
        const bool tagged = t >= 0;
        const QString base = tagged ? norm.left(norm.size() - (m_tags[t].size() + 1)) : norm;
        const QString upperBase = tagged ? base.toUpper() : QString();
        // In category 5, "News HD" and "news SD" share the key "g|5|NEWS" and so become one group.
        // An untagged stream is keyed by its id and joins only rows with the same id.
        const QString key = tagged ? QString(QStringLiteral("g|") % s.categoryId % QLatin1Char('|') % upperBase)
                                   : QString(QStringLiteral("id|") % s.streamId);
        // A reference into the hash: another insertion into `byKey` while it is in use could leave
        // it dangling.
        LiveGroupPtr &slot = m_build.byKey[key];
        if (!slot) {
            slot = std::make_shared<LiveGroup>();
            // Runs for the first stream of a group only, so `base` keeps that stream's spelling.
            // Categories are listed in the order in which they first appear.
            slot->key = key;
            slot->base = base;
            slot->ungrouped = !m_grouping;
            auto cat = m_build.byCategory.find(s.categoryId);
            if (cat == m_build.byCategory.end()) {
                cat = m_build.byCategory.insert(s.categoryId, {});
                m_build.categoryOrder.append(s.categoryId);
            }
            cat->append(slot);
            m_order.append(slot);
        }
        auto variant = tagged ? std::make_shared<LiveVariant>(s, m_tags[t], int(i), m_rank[t], m_alt[t])
                              : std::make_shared<LiveVariant>(s, QString(), int(i), 0, false);
        slot->variants.append(variant);
        // If a stream id comes more than once, the group of its last row is the one found by id.
        m_build.byStreamId.insert(s.streamId, slot);
        if (m_grouping && tagged) {
            // The key has no category, so "News HD" in one category and "News SD" in another meet
            // in the set "q|NEWS". Untagged streams join no set.
            QString setKey = QStringLiteral("q|") % upperBase;
            m_build.sets[setKey].variants.append(std::move(variant));
            slot->setKey = std::move(setKey);
        }
    }

    const std::vector<LiveStream> &m_streams;
    const QStringList m_tags;
    const bool m_grouping;
    LiveBuild m_build;
    QList<int> m_rank;
    QList<bool> m_alt;
    QList<LiveGroupPtr> m_order;
    QList<LiveSet *> m_setList;
    qsizetype m_i = 0, m_g = 0, m_s = 0;
};

} // namespace

// Members are initialised in the order of their declaration. `tag` has to be declared before
// `label`, `rank` and `isAlt`, which read it after `t` has been moved away.
LiveVariant::LiveVariant(LiveStream s, QString t, int o)
    : stream(std::move(s)), tag(std::move(t)), label(tag), rank(LiveGroups::rank(tag)), isAlt(LiveGroups::isAlt(tag)),
      order(o) {}

LiveVariant::LiveVariant(LiveStream s, QString t, int o, int r, bool alt)
    : stream(std::move(s)), tag(std::move(t)), label(tag), rank(r), isAlt(alt), order(o) {}

LiveSet LiveBuild::setOf(const LiveGroup &group) const {
    // A group without a set, or whose set is not in this build, answers with its own variants, so
    // callers need no special case.
    if (group.setKey) {
        const auto it = sets.constFind(*group.setKey);
        if (it != sets.cend()) return *it;
    }
    return LiveSet{group.variants};
}

QStringList LiveGroups::parseTags(const nlohmann::ordered_json &value) {
    QStringList raw;
    if (value.is_string()) {
        raw = jsonTextForm(value).split(QLatin1Char(','));
    } else if (value.is_array()) {
        for (const auto &e : value) raw.append(e.is_structured() ? QString::fromStdString(e.dump()) : jsonTextForm(e));
    } else {
        return {};
    }
    // Tags are put in the form that splitIndex compares with: "hd, Full  HD,hd" gives "HD" and
    // "FULL HD". Empty entries and repeats are dropped, and the given order is kept.
    QStringList out;
    for (const QString &r : raw) {
        const QString t = r.simplified().toUpper();
        if (!t.isEmpty() && !out.contains(t)) out.append(t);
    }
    return out;
}

void LiveGroups::sortByLength(QStringList &tags) {
    // Puts "FULL HD" ahead of "HD", as splitIndex takes the first tag that fits. Tags of equal
    // length keep their order.
    std::stable_sort(tags.begin(), tags.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

LiveSplit LiveGroups::split(const QString &name, const QStringList &tags) {
    const QString norm = normalised(name);
    const qsizetype t = splitIndex(norm, tags);
    if (t < 0) return {norm, {}};
    // The extra one is the space before the tag. The tag is returned in the spelling of the list,
    // not in that of the name.
    return {norm.left(norm.size() - (tags[t].size() + 1)), tags[t]};
}

LiveBuild LiveGroups::build(const std::vector<LiveStream> &streams, const QStringList &tags, bool grouping) {
    Builder b(streams, tags, grouping);
    // A negative deadline means no pause, so this single call completes the build.
    b.run(-1);
    return b.take();
}

QCoro::Task<LiveBuildPtr> LiveGroups::buildSliced(LiveList streams, QStringList tags, bool grouping, int sliceMs) {
    static const std::vector<LiveStream> none;
    Builder b(streams ? *streams : none, tags, grouping);
    // Even the first slice runs on a turn of its own, not inside the caller's.
    do {
        co_await yieldToLoop();
    } while (!b.run(Clock::get().monotonicMs() + sliceMs));
    // Tearing down tens of thousands of groups takes longer than a slice; every count it
    // touches is atomic, so a pool thread can do it.
    co_return LiveBuildPtr(new LiveBuild(b.take()), [](const LiveBuild *done) {
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([done] { delete done; });
        else
            delete done; // released after the pool was torn down, at exit
    });
}

int LiveGroups::rank(const QString &tag) {
    const QString u = tag.toUpper();
    // The order of the tests matters, because "UHD" and "FHD" both contain "HD" and would
    // otherwise end up with rank 2.
    if (u.contains(QLatin1String("UHD")) || u.contains(QLatin1String("4K"))) return 4;
    if (u.contains(QLatin1String("FHD"))) return 3;
    // Looks at each "FULL" in turn, since the first may not be the one followed by "HD". Both
    // "FULLHD" and "FULL HD" count.
    for (qsizetype at = u.indexOf(QLatin1String("FULL")); at >= 0; at = u.indexOf(QLatin1String("FULL"), at + 1)) {
        const QStringView after = QStringView(u).mid(at + 4);
        if (after.startsWith(QLatin1String("HD")) || after.startsWith(QLatin1String(" HD"))) return 3;
    }
    if (u.contains(QLatin1String("HD"))) return 2;
    if (u.contains(QLatin1String("SD"))) return 1;
    return 0;
}

bool LiveGroups::isAlt(const QString &tag) {
    if (tag.contains(QLatin1String("ALT"))) return true;
    if (tag.isEmpty()) return false;
    // Plain and superscript digits at the end mark a further feed, as in "HD 2" or "HD²". The test
    // for an empty tag above is needed before the last character can be read.
    const char16_t c = tag.back().unicode();
    return (c >= u'0' && c <= u'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3 || (c >= 0x2070 && c <= 0x2079);
}

QString LiveGroups::qualityWord(const QString &tag) {
    switch (rank(tag)) {
    case 1: return QStringLiteral("SD");
    case 2: return QStringLiteral("HD");
    case 3: return QStringLiteral("FHD");
    case 4: return tag.contains(QLatin1String("4K"), Qt::CaseInsensitive) ? QStringLiteral("4K") : QStringLiteral("UHD");
    default: return {};
    }
}

QString cleanChannelName(const QString &name) {
    const QString s = name.trimmed();
    // Peel whole quality words off the end, each preceded by white space.
    qsizetype cut = s.size();
    qsizetype end = s.size();
    while (end > 0) {
        qsizetype start = end;
        while (start > 0 && !isSpaceChar(s[start - 1])) --start;
        // The first word is not peeled, so a name never ends up empty this way: "4K UHD" becomes
        // "4K". The result is the start of the trimmed name, which badgeOf depends on.
        if (start == 0 || start == end || !isQualityWord(QStringView(s).mid(start, end - start))) break;
        qsizetype ws = start;
        while (ws > 0 && isSpaceChar(s[ws - 1])) --ws;
        cut = ws;
        end = ws;
    }
    return s.left(cut);
}

QString LiveGroups::singleBadge(const QString &name) {
    const QString t = name.trimmed();
    return badgeOf(t, cleanChannelName(t));
}

QStringList LiveGroups::distinctLabels(const QStringList &tags) {
    // Lists are a channel's few variants: linear lookups beat hashing here.
    QStringList out;
    out.reserve(tags.size());
    QStringList counted; // distinct tags met so far
    QList<int> counts;
    for (const QString &t : tags) {
        const qsizetype at = counted.indexOf(t);
        if (at < 0) {
            counted.append(t);
            counts.append(1);
            out.append(t);
            continue;
        }
        // The number goes up until the label clashes with neither a given tag nor a label already
        // used. For "HD", "HD", "HD 2" the second entry skips "HD 2" and becomes "HD 3", and the
        // third keeps its own tag.
        int n = counts[at] + 1;
        QString label = t + QLatin1Char(' ') + QString::number(n);
        while (tags.contains(label) || out.contains(label)) label = t + QLatin1Char(' ') + QString::number(++n);
        counts[at] = n;
        out.append(std::move(label));
    }
    return out;
}

QList<LiveVariantPtr> LiveGroups::playOrder(const QList<LiveVariantPtr> &variants, const LiveVariantPtr &preferredIn,
                                            const QString &remembered) {
    LiveVariantPtr preferred = preferredIn;
    // The remembered text counts only when no variant was passed in and there is a choice. Labels
    // are tried before tags, because several variants can share a tag and the first would then
    // win.
    if (!preferred && variants.size() > 1 && !remembered.isEmpty()) {
        for (const auto &v : variants)
            if (v->label == remembered) {
                preferred = v;
                break;
            }
        if (!preferred)
            for (const auto &v : variants)
                if (v->tag == remembered) {
                    preferred = v;
                    break;
                }
    }
    // The preferred variant leads even if it is not in `variants`, hence the spare place. The
    // others follow by one pass per rank, keeping list order within a rank; a rank outside 0 to 4
    // would be left out.
    QList<LiveVariantPtr> out;
    out.reserve(variants.size() + 1);
    if (preferred) out.append(preferred);
    // HD is tried before FHD on purpose; keep this order.
    for (int r : {2, 3, 1, 4, 0})
        for (const auto &v : variants)
            if (v->rank == r && v != preferred) out.append(v);
    return out;
}

// Gives the same form as the set keys made in addStream, so one remembered choice covers the
// channel in all its categories.
QString LiveGroups::rememberKey(const QString &base) { return QStringLiteral("q|") + base.trimmed().toUpper(); }

QStringList LiveGroups::streamIds(const QList<LiveVariantPtr> &variants) {
    QStringList ids;
    ids.reserve(variants.size());
    for (const auto &v : variants) ids.append(v->stream.streamId);
    return ids;
}

QList<LiveFamily> LiveGroups::families(const QList<LiveVariantPtr> &variants) {
    QList<LiveFamily> out;
    QHash<QString, qsizetype> byKey;
    for (const auto &v : variants) {
        // Variants with a known quality are joined by rank, so "HD" and "HD ALT" form one family.
        // Those of rank 0 are joined only when their tags are equal.
        const QString key = v->rank == 0 ? QStringLiteral("t|") + v->tag : QStringLiteral("r") + QString::number(v->rank);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            LiveFamily f;
            f.rank = v->rank;
            f.order = int(out.size());
            if (v->rank == 0) f.label = v->tag.isEmpty() ? v->label : v->tag;
            // Stores the position that the family is about to take. An index stays right when the
            // list grows, while a pointer might not.
            it = byKey.insert(key, out.size());
            out.append(std::move(f));
        }
        out[*it].variants.append(v);
    }
    for (LiveFamily &f : out) {
        switch (f.rank) {
        case 1: f.label = QStringLiteral("SD"); break;
        case 2: f.label = QStringLiteral("HD"); break;
        case 3: f.label = QStringLiteral("FHD"); break;
        case 4: {
            // One variant tagged "4K" is enough to name the whole family "4K"; otherwise it is
            // "UHD".
            const bool fourK = std::any_of(f.variants.begin(), f.variants.end(), [](const LiveVariantPtr &v) {
                return v->tag.contains(QLatin1String("4K"), Qt::CaseInsensitive);
            });
            f.label = fourK ? QStringLiteral("4K") : QStringLiteral("UHD");
            break;
        }
        default: break;
        }
    }
    // Has to come last, because the positions in `byKey` no longer fit after it.
    std::stable_sort(out.begin(), out.end(), [](const LiveFamily &a, const LiveFamily &b) {
        if (a.rank != b.rank) return a.rank > b.rank;
        return a.order < b.order;
    });
    return out;
}

LiveVariantPtr LiveGroups::familyPick(const LiveFamily &family, const QString &remembered) {
    if (family.variants.isEmpty()) return nullptr;
    if (!remembered.isEmpty()) {
        // The label is the closer match and is tried over the whole family before a tag is
        // accepted. A remembered text that fits nothing leads to the first variant.
        for (const auto &v : family.variants)
            if (v->label == remembered) return v;
        for (const auto &v : family.variants)
            if (v->tag == remembered) return v;
    }
    return family.variants.first();
}

int LiveGroups::sourceIndex(const LiveFamily &family, const QString &streamId) {
    for (qsizetype i = 0; i < family.variants.size(); ++i)
        if (family.variants[i]->stream.streamId == streamId) return int(i);
    return -1;
}

LiveVariantPtr LiveGroups::nextSource(const LiveFamily &family, const QString &streamId) {
    if (family.variants.isEmpty()) return nullptr;
    const int i = sourceIndex(family, streamId);
    // An unknown stream has index -1 and so leads to the first source, and the last source wraps
    // round to the first. A family with one source returns that same source.
    return family.variants[(i + 1) % family.variants.size()];
}

int LiveGroups::familyOf(const QList<LiveFamily> &families, const QString &streamId) {
    for (qsizetype i = 0; i < families.size(); ++i)
        if (sourceIndex(families[i], streamId) >= 0) return int(i);
    return -1;
}

QString channelInitials(const QString &name) {
    static const std::array<QLatin1StringView, 12> stop{
        QLatin1StringView("GLOBO"), QLatin1StringView("CANAL"), QLatin1StringView("TV"), QLatin1StringView("FHD"),
        QLatin1StringView("HD"),    QLatin1StringView("SD"),    QLatin1StringView("4K"), QLatin1StringView("H265"),
        QLatin1StringView("UHD"),   QLatin1StringView("DE"),    QLatin1StringView("DA"), QLatin1StringView("DO")};
    QString u = name.toUpper();
    // Other characters become spaces instead of vanishing, so a hyphen or a dot separates words.
    for (QChar &c : u) {
        const char16_t x = c.unicode();
        const bool keep = (x >= 'A' && x <= 'Z') || (x >= '0' && x <= '9') || (x >= 0x00C0 && x <= 0x00DA) || x == ' ';
        if (!keep) c = QLatin1Char(' ');
    }
    // Split at runs of spaces, keeping an empty first piece when the text starts with one.
    QStringList pieces;
    qsizetype from = 0;
    for (qsizetype i = 0; i < u.size();) {
        if (u[i] != QLatin1Char(' ')) {
            ++i;
            continue;
        }
        pieces.append(u.mid(from, i - from));
        while (i < u.size() && u[i] == QLatin1Char(' ')) ++i;
        from = i;
    }
    pieces.append(u.mid(from));
    QString initials;
    for (qsizetype i = 0; i < pieces.size() && initials.size() < 3; ++i) {
        const QString &p = pieces[i];
        if (p.isEmpty()) continue;
        if (std::any_of(stop.begin(), stop.end(), [&](QLatin1StringView w) { return p == w; })) continue;
        // A two-letter second word is passed over: "Rede SP News" gives "RN". The position counts
        // an empty first piece too, so after a leading space this test applies to the first real
        // word.
        if (i == 1 && p.size() == 2 && std::all_of(p.begin(), p.end(), [](QChar c) { return c >= 'A' && c <= 'Z'; }))
            continue;
        initials.append(p[0]);
    }
    if (!initials.isEmpty()) return initials;
    // Reached when each word was passed over. "TV HD" then gives "TV", the first two characters
    // without spaces, and an empty name gives "?".
    QString compact = name.isEmpty() ? QStringLiteral("?") : name;
    compact.removeIf([](QChar c) { return c.isSpace(); });
    return compact.left(2).toUpper();
}
