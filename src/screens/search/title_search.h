#pragma once
// The matching behind the search screen, sized for provider catalogues of a
// few hundred thousand titles.
//
// Each list of titles gets an index once (folded names, folded people, TMDB
// ids and match keys), built in slices on the main loop and kept while the
// list lives. A query then scans the folded texts in large runs, and a query
// that only extends the one before (one more character typed) re-checks just
// the titles that matched it. Main loop only.

#include "live/live_build.h"
#include "panel/person_search.h"
#include "provider/catalog.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

// Texts of many items in one buffer, each followed by a separator.
class FoldedColumn {
public:
    void reserve(qsizetype items, qsizetype chars);
    void append(QStringView text);
    int size() const { return int(m_start.size()); }
    // Items in [from, to) whose text holds `needle` (not empty), appended in order.
    void scan(QStringView needle, int from, int to, std::vector<int> &out) const;
    bool contains(int item, QStringView needle) const;

private:
    QString m_text;
    std::vector<qsizetype> m_start;
};

// The searchable form of one list of movies or series, by position.
struct TitleIndex {
    FoldedColumn titles;  // foldText(name)
    FoldedColumn people;  // foldText(cast + "," + director), spaces removed
    QHash<QString, std::vector<int>> byTmdb;  // titles with a TMDB id
    QHash<QString, std::vector<int>> byKey;   // titles without one but with a year, by match key
};
using TitleIndexPtr = std::shared_ptr<const TitleIndex>;

// The index of the list, built in slices the first time (while other callers
// wait for the same build); the index of the last list of each kind is kept
// until that list is gone.
QCoro::Task<TitleIndexPtr> titleIndexOf(VodList list);
QCoro::Task<TitleIndexPtr> titleIndexOf(SeriesList list);

// The titles of one index whose folded name holds `title` or whose people
// hold `person` (only when longer than 2), in list order, without caps.
struct TextMatch {
    TitleIndexPtr index;
    QString title;
    QString person;
    std::vector<int> items;
};
using TextMatchPtr = std::shared_ptr<const TextMatch>;

// The person form of a folded query: the alias table's canonical name, spaces removed.
QString personNeedle(const QString &query);

// Whether every title of a match for (title, person) is also in `wider`.
bool narrows(const TextMatch &wider, const TitleIndexPtr &index, const QString &title, const QString &person);

// The match, re-checking only the titles of `wider` when it narrows, else
// scanning the whole index; yields to the loop every 9 ms and returns null
// as soon as `current()` turns false after a yield.
QCoro::Task<TextMatchPtr> textMatch(TitleIndexPtr index, QString title, QString person, TextMatchPtr wider,
                                    std::function<bool()> current);

// Positions of the titles that the credits name (checked with PersonCredits::matches).
template <typename T>
std::vector<int> creditMatches(const TitleIndex &index, const std::vector<T> &items, const PersonCredits &credits,
                               const QString &kind);

// The channel groups a live search walks for one build and blocked set: in
// the build's category order, groups of blocked categories left out, and of
// the groups sharing a set key only the first, with their folded names.
struct LiveIndex {
    LiveBuildPtr build;
    QString blocked;  // the blocked ids, sorted, joined with ","
    std::vector<LiveGroupPtr> groups;
    FoldedColumn names;
};
using LiveIndexPtr = std::shared_ptr<const LiveIndex>;
QCoro::Task<LiveIndexPtr> liveIndexOf(LiveBuildPtr build, QSet<QString> blocked, std::function<bool()> current);

// The first `cap` items of the merged matches (text ∪ credits) in list order
// whose category is not blocked.
template <typename T>
std::vector<T> takeTitles(const std::vector<T> &items, const std::vector<int> &text, const std::vector<int> &credits,
                          const QSet<QString> &blocked, int cap);
