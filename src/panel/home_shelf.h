#pragma once
// The home screen's two shelves per item kind: the panel's featured titles
// found in the catalogue, and the most recently added titles. Adult content is
// always left out. A large catalogue is computed in slices of about 10 ms, and
// the result is kept per items list (by identity) for as long as the list
// lives. Main loop only.

#include "panel/panel_reply.h"
#include "provider/catalog.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// How a shelf reads an item of one kind.
template <typename T>
struct ShelfSpec {
    const QString &(*tmdb)(const T &);  // empty when none
    const QString &(*name)(const T &);
    const QString &(*key)(const T &);   // the match key
    const QString &(*cat)(const T &);
    int (*year)(const T &);             // 0 when none
    qint64 (*at)(const T &);            // orders the recent shelf
};

// Movies order by `added`, series by `lastModified`.
extern const ShelfSpec<VodItem> kMovieShelfSpec;
extern const ShelfSpec<SeriesItem> kSeriesShelfSpec;

template <typename T>
struct Shelf {
    std::vector<T> featured;  // at most 20, in pick order
    std::vector<T> recent;    // at most 20, newest first
};

// The shelves of `items` for these categories and picks (both compared by
// identity), or none while they are being computed: `onReady` is then called
// once when they are, unless `context` has gone by then. Asking again with
// other categories or picks cancels the running computation, whose waiting
// callbacks move to the new one.
std::optional<Shelf<VodItem>> shelfOf(const VodList &items, const CategoryList &categories,
                                      const QList<TmdbPick> &picks, const ShelfSpec<VodItem> &spec,
                                      QObject *context, std::function<void()> onReady);
std::optional<Shelf<SeriesItem>> shelfOf(const SeriesList &items, const CategoryList &categories,
                                         const QList<TmdbPick> &picks, const ShelfSpec<SeriesItem> &spec,
                                         QObject *context, std::function<void()> onReady);

// Lists up to this size are computed at once.
inline constexpr qsizetype kShelfAtOnce = 3000;
// The length of one slice of a longer computation: with the stretch to the
// next break point (up to 1000 items), each slice blocks the loop for about
// 10 ms at most.
inline constexpr qint64 kShelfSliceMs = 8;
