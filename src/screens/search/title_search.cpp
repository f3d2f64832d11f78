/*
 * Turns a list of movies or series into flat, position-indexed search data and answers queries
 * from it with sorted vectors of positions, so text hits and credit hits can be merged and cut to
 * a cap without going back to the names. The long walks are coroutines on the main loop: they work
 * until their slice is due, then give the loop two turns. One static slot per item type holds the
 * latest index and the build in progress, so concurrent callers share one build. Searches that
 * take a `current` callback ask it after each yield and return null once it says no.
 */
#include "screens/search/title_search.h"

#include "base/latch.h"
#include "provider/related_titles.h"
#include "provider/titles.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <string_view>

namespace {
// Not a character of any folded text: no match can run across it.
constexpr char16_t kSeparator = u'\uFFFF';
// Short slices: a timer that came due during one may wait for the next.
constexpr qint64 kSliceNs = 6 * 1000000;
// Items worked between looks at the slice's time.
constexpr int kScanRun = 512;
constexpr int kCheckRun = 512;
constexpr size_t kBuildRun = 16;

// Makes no copy: the result points into the caller's text, which must outlive it.
std::u16string_view viewOf(QStringView text) {
    return {reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())};
}

// Lets the event loop run what came due during a slice. Measured here: after
// one turn (a posted call or a zero timer) a timer that came due during the
// slice still waited for the next slice, so a slice ends with two turns.
QCoro::Task<> nextTurn() {
    for (int i = 0; i < 2; ++i) {
        // Each turn needs a latch of its own. It is also the timer's context object, so if the
        // waiting coroutine is destroyed, the call goes with it and never touches a dead latch.
        Latch latch;
        QTimer::singleShot(0, &latch, [&latch] { latch.set(); });
        co_await latch;
    }
}

QString withoutSpaces(QString text) {
    text.remove(u' ');
    return text;
}

// The time of one slice of work on the main loop.
class Slice {
public:
    Slice() { m_timer.start(); }
    bool due() const { return m_timer.nsecsElapsed() > kSliceNs; }
    void restart() { m_timer.restart(); }

private:
    QElapsedTimer m_timer;
};

template <typename T>
struct IndexSlot {
    // Weak, so that the slot does not keep a replaced catalogue in memory.
    std::weak_ptr<const std::vector<T>> list;
    TitleIndexPtr index;
    std::shared_ptr<Latch> building;
};

template <typename T>
IndexSlot<T> &slotOf() {
    static IndexSlot<T> slot;
    return slot;
}

template <typename T>
bool sameList(const IndexSlot<T> &slot, const std::shared_ptr<const std::vector<T>> &list) {
    // Two pointers are the same list when neither orders before the other by owner. Unlike an
    // address comparison, this can't take a new list allocated where an old one stood for the old
    // one. The expired check also keeps an empty slot from matching.
    return !slot.list.owner_before(list) && !list.owner_before(slot.list) && !slot.list.expired();
}

const QString &nameOf(const VodItem &m) { return m.name; }
const QString &nameOf(const SeriesItem &s) { return s.name; }

template <typename T>
QCoro::Task<TitleIndexPtr> buildIndex(std::shared_ptr<const std::vector<T>> list) {
    // Begun on the next turn: the search that asked returns to the loop first.
    co_await nextTurn();
    auto index = std::make_shared<TitleIndex>();
    const std::vector<T> &items = *list;
    Slice slice;
    // Room for everything first: growing a buffer or a hash of this size
    // copies it whole, longer than a slice.
    qsizetype names = 0, people = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // The 1 is the separator that append adds; the 2 below is the comma between cast and
        // director plus the separator. The sums use unfolded lengths, so they are only an estimate
        // of the room needed.
        names += nameOf(items[i]).size() + 1;
        people += items[i].cast.size() + items[i].director.size() + 2;
        if (i % 4096 == 4095 && slice.due()) {
            co_await nextTurn();
            slice.restart();
        }
    }
    index->titles.reserve(qsizetype(items.size()), names);
    index->people.reserve(qsizetype(items.size()), people);
    co_await nextTurn();
    slice.restart();
    index->byTmdb.reserve(qsizetype(items.size()));
    index->byKey.reserve(qsizetype(items.size()));
    co_await nextTurn();
    slice.restart();
    // Both columns get exactly one append per item, even for an item without people, because a
    // position in either column must equal the position in the list.
    for (size_t i = 0; i < items.size(); ++i) {
        const T &item = items[i];
        index->titles.append(foldText(nameOf(item)));
        if (item.cast.isEmpty() && item.director.isEmpty()) index->people.append(u",");
        else index->people.append(withoutSpaces(foldText(QString(item.cast + u',' + item.director))));
        // An item lands in one map at most: by id when it has one, else by key when its year is
        // known. With neither, only the text columns can find it. Positions in each bucket ascend.
        if (!item.tmdbId.isEmpty()) index->byTmdb[item.tmdbId].push_back(int(i));
        else if (item.year > 0) index->byKey[item.matchKey()].push_back(int(i));
        if (i % kBuildRun == kBuildRun - 1 && slice.due()) {
            co_await nextTurn();
            slice.restart();
        }
    }
    co_return index;
}

template <typename T>
QCoro::Task<TitleIndexPtr> indexOf(std::shared_ptr<const std::vector<T>> list) {
    if (!list) co_return {};
    IndexSlot<T> &slot = slotOf<T>();
    // Looks again after each wait, because another waiter may have woken first and begun a build
    // for a different list. Nothing suspends between leaving the loop and setting `building`, so
    // one build per item type runs at a time.
    while (true) {
        if (sameList(slot, list) && slot.index) {
            // A copy: GCC 12 moves out of what co_return names.
            TitleIndexPtr kept = slot.index;
            co_return kept;
        }
        if (!slot.building) break;
        // Another list's or this list's build is running: wait for it, then look again.
        const std::shared_ptr<Latch> running = slot.building;
        co_await *running;
    }
    auto done = std::make_shared<Latch>();
    slot.building = done;
    // Drops the old index before the new one is built; searches still holding it keep it alive.
    slot.index.reset();
    slot.list = list;
    QCoro::Task<TitleIndexPtr> job = buildIndex<T>(list);
    TitleIndexPtr built = co_await std::move(job);
    IndexSlot<T> &after = slotOf<T>();
    // The slot is filled in before the latch is set, so a woken waiter finds the index and no
    // longer sees a build running.
    after.index = built;
    after.list = list;
    after.building.reset();
    done->set();
    co_return built;
}
} // namespace

void FoldedColumn::reserve(qsizetype items, qsizetype chars) {
    m_start.reserve(size_t(items));
    m_text.reserve(chars);
}

void FoldedColumn::append(QStringView text) {
    // The start is taken before the text goes in. Texts of 3 and 4 characters give starts 0 and 4,
    // and the next item would start at 9.
    m_start.push_back(m_text.size());
    m_text.append(text);
    m_text.append(QChar(kSeparator));
}

// `from` must be below size(), while `to` may lie at or past the end. An item is reported once
// however often it holds the needle, and `out` is appended to, not cleared.
void FoldedColumn::scan(QStringView needle, int from, int to, std::vector<int> &out) const {
    if (needle.isEmpty() || from >= to) return;
    // The standard search looks for the first character and compares the
    // rest, which on these short texts is several times quicker than a
    // rolling hash.
    const size_t end = size_t(to < size() ? m_start[size_t(to)] : m_text.size());
    const std::u16string_view all = viewOf(QStringView(m_text).first(qsizetype(end)));
    const std::u16string_view what = viewOf(needle);
    size_t pos = size_t(m_start[size_t(from)]);
    while (pos < end) {
        const size_t at = all.find(what, pos);
        if (at == std::u16string_view::npos) return;
        // The item holding a hit is the last one that starts at or before it. With starts 0, 4, 9
        // and a hit at 5, upper_bound stops at 9 (index 2), giving item 1; the search then resumes
        // at 9.
        const auto next = std::upper_bound(m_start.begin(), m_start.end(), qsizetype(at));
        out.push_back(int(next - m_start.begin()) - 1);
        pos = next == m_start.end() ? end : size_t(*next);
    }
}

bool FoldedColumn::contains(int item, QStringView needle) const {
    const qsizetype start = m_start[size_t(item)];
    const qsizetype end = size_t(item + 1) < m_start.size() ? m_start[size_t(item) + 1] : m_text.size();
    // The extra 1 leaves out the separator after the text.
    return viewOf(QStringView(m_text).sliced(start, end - start - 1)).find(viewOf(needle)) != std::u16string_view::npos;
}

QCoro::Task<TitleIndexPtr> titleIndexOf(VodList list) { return indexOf<VodItem>(std::move(list)); }
QCoro::Task<TitleIndexPtr> titleIndexOf(SeriesList list) { return indexOf<SeriesItem>(std::move(list)); }

// Spaces go because the people column was stored without them; a needle with a space would never
// match there.
QString personNeedle(const QString &query) { return withoutSpaces(personQuery(query)); }

bool narrows(const TextMatch &wider, const TitleIndexPtr &index, const QString &title, const QString &person) {
    // Positions mean something only within one index. A longer title that contains the wider one
    // can't match a name the wider one missed.
    if (wider.index != index || !title.contains(wider.title)) return false;
    if (person.size() <= 2) return true;
    // If the wider match was too short to search people, its items lack the people hits. Going
    // from "to" to "tom" with the same person form therefore returns false and leads to a full
    // scan.
    return wider.person.size() > 2 && person.contains(wider.person);
}

QCoro::Task<TextMatchPtr> textMatch(TitleIndexPtr index, QString title, QString person, TextMatchPtr wider,
                                    std::function<bool()> current) {
    auto out = std::make_shared<TextMatch>();
    out->index = index;
    out->title = title;
    out->person = person;
    // A null index or an empty title gives a match without items; a null result is kept for a
    // search that is no longer current.
    if (!index || title.isEmpty()) co_return out;
    const bool people = person.size() > 2;
    Slice slice;
    if (wider && narrows(*wider, index, title, person)) {
        int n = 0;
        for (int item : wider->items) {
            if (index->titles.contains(item, title) || (people && index->people.contains(item, person)))
                out->items.push_back(item);
            if (++n % kCheckRun == 0 && slice.due()) {
                co_await nextTurn();
                if (!current()) co_return {};
                slice.restart();
            }
        }
        co_return out;
    }
    // A whole scan takes several slices: the work before it (the other kind's
    // scan) ends its own slice here.
    co_await nextTurn();
    if (!current()) co_return {};
    slice.restart();
    std::vector<int> byTitle, byPeople;
    const int total = index->titles.size();
    // With 1000 titles the runs are 0 to 512 and 512 to 1000. Both columns are scanned over the
    // same run before moving on.
    for (int from = 0; from < total; from += kScanRun) {
        const int to = std::min(total, from + kScanRun);
        byTitle.clear();
        byPeople.clear();
        index->titles.scan(title, from, to, byTitle);
        if (people) index->people.scan(person, from, to, byPeople);
        // scan delivers ascending positions, which set_union requires. A title hit by both name
        // and people enters once, and since the runs ascend, the whole result does too.
        std::set_union(byTitle.begin(), byTitle.end(), byPeople.begin(), byPeople.end(),
                       std::back_inserter(out->items));
        if (slice.due()) {
            co_await nextTurn();
            if (!current()) co_return {};
            slice.restart();
        }
    }
    co_return out;
}

// `items` must be the list the index was built from. The maps only supply candidates;
// PersonCredits::matches decides on each.
template <typename T>
std::vector<int> creditMatches(const TitleIndex &index, const std::vector<T> &items, const PersonCredits &credits,
                               const QString &kind) {
    std::vector<int> out;
    const auto check = [&](const std::vector<int> &positions) {
        for (int i : positions) {
            const T &item = items[size_t(i)];
            if (credits.matches(kind, item.tmdbId, item.name, item.year, item.matchKey())) out.push_back(i);
        }
    };
    for (const QString &id : credits.idsByKind.value(kind)) {
        const auto it = index.byTmdb.constFind(id);
        if (it != index.byTmdb.cend()) check(*it);
    }
    const auto keys = credits.yearsByKindAndKey.constFind(kind);
    if (keys != credits.yearsByKindAndKey.cend())
        for (auto k = keys->cbegin(); k != keys->cend(); ++k) {
            const auto it = index.byKey.constFind(k.key());
            if (it != index.byKey.cend()) check(*it);
        }
    // Candidates arrive in the order of the ids and keys. Sorting and removing repeats gives the
    // ascending, unique positions that takeTitles merges.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Both position vectors must ascend without repeats. Text {1, 4} and credits {2, 4} yield 1, 2, 4:
// on the equal 4 both sides advance. Blocked items don't count towards the cap, and a cap of 0
// yields nothing.
template <typename T>
std::vector<T> takeTitles(const std::vector<T> &items, const std::vector<int> &text, const std::vector<int> &credits,
                          const QSet<QString> &blocked, int cap) {
    std::vector<T> out;
    size_t a = 0, b = 0;
    while (int(out.size()) < cap && (a < text.size() || b < credits.size())) {
        int next;
        if (b >= credits.size() || (a < text.size() && text[a] <= credits[b])) {
            next = text[a++];
            if (b < credits.size() && credits[b] == next) ++b;
        } else {
            next = credits[b++];
        }
        const T &item = items[size_t(next)];
        if (!blocked.contains(item.categoryId)) out.push_back(item);
    }
    return out;
}

// The template bodies live in this file, so each item type used elsewhere needs its instantiation
// here.
template std::vector<int> creditMatches(const TitleIndex &, const std::vector<VodItem> &, const PersonCredits &,
                                        const QString &);
template std::vector<int> creditMatches(const TitleIndex &, const std::vector<SeriesItem> &, const PersonCredits &,
                                        const QString &);
template std::vector<VodItem> takeTitles(const std::vector<VodItem> &, const std::vector<int> &,
                                         const std::vector<int> &, const QSet<QString> &, int);
template std::vector<SeriesItem> takeTitles(const std::vector<SeriesItem> &, const std::vector<int> &,
                                            const std::vector<int> &, const QSet<QString> &, int);

QCoro::Task<LiveIndexPtr> liveIndexOf(LiveBuildPtr build, QSet<QString> blocked, std::function<bool()> current) {
    auto out = std::make_shared<LiveIndex>();
    out->build = build;
    QStringList ids(blocked.begin(), blocked.end());
    // A set has no fixed order; sorting makes equal sets give equal text. The sort is by text, so
    // 7 and 12 become "12,7".
    ids.sort();
    out->blocked = ids.join(u',');
    if (!build) co_return out;
    // The walk takes slices of its own: the work before it (the series
    // index's last slice) ends its slice here.
    co_await nextTurn();
    if (!current()) co_return {};
    QSet<QString> met;
    Slice slice;
    int n = 0;
    for (const QString &cat : build->categoryOrder) {
        const auto groups = build->byCategory.constFind(cat);
        if (groups == build->byCategory.cend()) continue;
        for (const LiveGroupPtr &g : *groups) {
            // Checked before the key is recorded, so a blocked group doesn't use up its key and a
            // later unblocked group sharing it is still listed.
            if (blocked.contains(g->first().categoryId)) continue;
            const QString key = g->setKey ? *g->setKey : g->key;
            if (met.contains(key)) continue;
            met.insert(key);
            // Groups and names grow together: a position found in `names` is the index into
            // `groups`.
            out->groups.push_back(g);
            out->names.append(foldText(g->name));
            if (++n % 256 == 0 && slice.due()) {
                co_await nextTurn();
                if (!current()) co_return {};
                slice.restart();
            }
        }
    }
    co_return out;
}
