#pragma once
// The other versions and similar titles of the title a details page shows,
// remembered against what they were computed from: a page rebuilds often
// (focus, favourites, loading) and each rebuild then costs one comparison.
// A list of more than 2000 titles first reads every match key in slices of
// about 5 ms on the main loop, so the page never blocks; the results arrive
// through onReady. Main loop only.

#include "base/clock.h"
#include "provider/adult_filter.h"
#include "provider/catalog.h"
#include "provider/related_titles.h"
#include "provider/titles.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

template <typename T>
struct RelatedResult {
    std::vector<T> versions;  // at most 6, in catalogue order
    std::vector<T> similar;   // at most 20, none of them a version
};

namespace relatedmemo {
constexpr qsizetype kSliceAbove = 2000;
constexpr qsizetype kMaxVersions = 6;
// Short: the page is still being made around the walk, and a slice of each
// in one turn of the loop held it past 10 ms at 9 ms.
constexpr qint64 kSliceNs = 5 * 1000000;

void runJob(QCoro::Task<> &&task);
} // namespace relatedmemo

// The category test of a title's versions: a version in an adult category is
// offered only for an adult title; one in a hidden category only when it
// shares the title's own category.
class VersionCategories {
public:
    VersionCategories(const std::vector<Category> &categories, QStringView own, const QStringList &hidden)
        : m_own(own.toString()), m_hidden(hidden.begin(), hidden.end()) {
        m_adult = isAdultCategory(categories, own);
        for (const Category &c : categories)
            if (isAdultName(c.name)) m_adultCats.insert(c.id);
    }
    bool operator()(QStringView cat) const {
        const QString c = cat.toString();
        if (!m_adult && m_adultCats.contains(c)) return false;
        if (c == m_own) return true;
        return !m_hidden.contains(c);
    }

private:
    QString m_own;
    QSet<QString> m_hidden, m_adultCats;
    bool m_adult = false;
};

// The versions and similar titles of `item`. Every version found, not only the
// six kept, stays out of the similar titles.
template <typename T, typename Fields>
RelatedResult<T> relatedOf(const T &item, const std::vector<T> &items, const std::vector<Category> &categories,
                           Fields &&fields, CatalogOrder order, const QStringList &hidden) {
    const TitleFields f = fields(item);
    const VersionCategories allowed(categories, f.categoryId, hidden);
    RelatedResult<T> out;
    std::vector<T> all = otherVersions(item, items, fields, allowed, qsizetype(items.size()));
    QSet<QString> excluded;
    for (const T &v : all) excluded.insert(fields(v).id.toString());
    if (qsizetype(all.size()) > relatedmemo::kMaxVersions) all.resize(relatedmemo::kMaxVersions);
    out.versions = std::move(all);
    out.similar = similarItems(item, items, fields, excluded, order);
    return out;
}

template <typename T>
class Related {
public:
    using Fields = TitleFields (*)(const T &);
    using List = std::shared_ptr<const std::vector<T>>;

    Related() = default;
    Related(const Related &) = delete;
    Related &operator=(const Related &) = delete;
    ~Related() { dispose(); }

    // Called on every build while a catalogue is loaded. Unchanged inputs
    // change nothing. A short list is computed at once (onReady is not called:
    // the caller reads the results right after); a long one empties both lists
    // and calls onReady once its sliced job is done, unless a newer update or
    // dispose came first.
    void update(const T &item, List items, CategoryList categories, Fields fields, CatalogOrder order,
                const QStringList &hidden, std::function<void()> onReady) {
        Key key{&item, fields(item).id.toString(), items, categories, order, hidden.join(QChar(0x0001))};
        if (m_key && *m_key == key) return;
        m_key = key;
        const int g = ++m_state->generation;
        if (!items || !categories) {
            m_state->result = {};
            return;
        }
        if (qsizetype(items->size()) > relatedmemo::kSliceAbove) {
            m_state->result = {};
            relatedmemo::runJob(sliced(m_state, g, item, items, categories, fields, order, hidden, std::move(onReady)));
            return;
        }
        m_state->result = relatedOf(item, *items, *categories, fields, order, hidden);
    }

    const std::vector<T> &versions() const { return m_state->result.versions; }
    const std::vector<T> &similar() const { return m_state->result.similar; }
    int generation() const { return m_state->generation; }

    // Stops a running job at its next pause, before it calls onReady.
    void dispose() { ++m_state->generation; }

private:
    struct Key {
        const T *item = nullptr;
        QString id;
        List items;
        CategoryList categories;
        CatalogOrder order;
        QString hidden;
        bool operator==(const Key &o) const {
            return item == o.item && id == o.id && items == o.items && categories == o.categories &&
                   CatalogOrder::Value(order) == CatalogOrder::Value(o.order) && hidden == o.hidden;
        }
    };
    struct State {
        int generation = 0;
        RelatedResult<T> result;
    };

    // The item is copied: the job may outlive the page's build. The same
    // result as relatedOf, its walks cut into slices too.
    static QCoro::Task<> sliced(std::shared_ptr<State> state, int g, T item, List items, CategoryList categories,
                                Fields fields, CatalogOrder order, QStringList hidden, std::function<void()> onReady) {
        QElapsedTimer slice;
        slice.start();
        const auto pause = [&]() -> bool { return slice.nsecsElapsed() > relatedmemo::kSliceNs; };
        for (const T &other : *items) {
            (void)fields(other).key();
            if (pause()) {
                co_await yieldToLoop();
                if (state->generation != g) co_return;
                slice.restart();
            }
        }
        co_await yieldToLoop();
        if (state->generation != g) co_return;
        slice.restart();

        const TitleFields f = fields(item);
        const VersionProbe probe(f);
        const VersionCategories allowed(*categories, f.categoryId, hidden);
        std::vector<T> all, sameCategory;
        QSet<QString> excluded;
        qsizetype n = 0;
        for (const T &other : *items) {
            const TitleFields o = fields(other);
            if (probe.usable() && probe.matches(o) && allowed(o.categoryId)) {
                all.push_back(other);
                excluded.insert(o.id.toString());
            } else if (o.categoryId == f.categoryId && o.id != f.id) {
                sameCategory.push_back(other);
            }
            if (++n % 256 == 0 && pause()) {
                co_await yieldToLoop();
                if (state->generation != g) co_return;
                slice.restart();
            }
        }
        if (qsizetype(all.size()) > relatedmemo::kMaxVersions) all.resize(relatedmemo::kMaxVersions);
        state->result.versions = std::move(all);
        state->result.similar = similarItems(item, sameCategory, fields, excluded, order);
        if (onReady) onReady();
    }

    std::optional<Key> m_key;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
