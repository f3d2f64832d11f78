/*
 * Builds the home screen's rows of cards, its hero and its pager, and carries out the choices made
 * on them. rebuild() is the centre: it makes the rows anew from the session's catalogue, history
 * and shelves, publishes them only when their maps differ, and then signals the hero. Focus
 * through setHero() or paging through showPage() picks a hero and may start loading details art,
 * which resolveArt() then lays over the plain cards. Rows are found by title and cards by key
 * within a row. Coroutines that come back to the state after a wait first check a QPointer and the
 * shared m_alive flag.
 */
#include "screens/home/home_screen_state.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "live/home_live.h"
#include "provider/adult_filter.h"
#include "provider/content_text.h"
#include "provider/titles.h"
#include "provider/xtream_client.h"
#include "session/app_session.h"
#include "session/play_request.h"
#include "ui/kit/content_labels.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/navigation.h"

#include <QPointer>
#include <QQuickItem>

namespace {
const QString kDot = QStringLiteral(" · ");

// An absent value becomes an invalid QVariant, which QML sees as undefined, so "no progress" stays
// distinct from a progress of 0.0.
QVariant optionalReal(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); }

QString cardName(HomeItem::Card c) {
    switch (c) {
    case HomeItem::poster: return QStringLiteral("poster");
    case HomeItem::resume: return QStringLiteral("resume");
    case HomeItem::channel: return QStringLiteral("channel");
    }
    return {};
}

// The first category without an adult name that has titles: at most 20 of
// them, adult names left out. One pass over the titles, ended as soon as the
// first such category in category order is full.
template <typename T, typename Cat, typename Name>
std::vector<T> firstCat(const CategoryList &categories, const std::shared_ptr<const std::vector<T>> &items, Cat cat,
                        Name name) {
    if (!categories || !items) return {};
    // Ranks are dense and follow category order. With an adult category first and then A and B, A
    // gets 0 and B gets 1. An id that comes twice keeps its first rank.
    QHash<QString, int> rank;
    for (const Category &c : *categories)
        if (!isAdultName(c.name) && !rank.contains(c.id)) rank.insert(c.id, int(rank.size()));
    if (rank.isEmpty()) return {};
    // Pointers into *items, so titles of a category that loses out later are not copied. Only the
    // winner's titles are copied at the end.
    std::vector<std::vector<const T *>> found(size_t(rank.size()));
    int best = int(rank.size());  // the best category seen with a title
    for (const T &item : *items) {
        const auto r = rank.constFind(cat(item));
        // Because best starts one past the last rank, a title from any ranked category passes at
        // first. After a hit in rank 1, titles of rank 2 are skipped while ranks 0 and 1 go on
        // collecting.
        if (r == rank.cend() || *r > best) continue;
        auto &list = found[size_t(*r)];
        // An adult title is dropped before best is lowered, so a category that holds nothing but
        // such titles cannot win and leave the row empty.
        if (int(list.size()) >= HomeScreenState::kRowMax || isAdultText(name(item))) continue;
        list.push_back(&item);
        best = std::min(best, *r);
        // Only rank 0 may end the pass early. A full list at rank 1 can still lose to a rank 0
        // title further on.
        if (best == 0 && int(list.size()) >= HomeScreenState::kRowMax) break;
    }
    std::vector<T> out;
    // If best was not lowered, no category had a usable title and the result stays empty.
    if (best < int(rank.size()))
        for (const T *item : found[size_t(best)]) out.push_back(*item);
    return out;
}

// These run helpers take their arguments by value because a coroutine keeps its parameters in its
// own frame. The QPointer turns null if the item is destroyed, and then nothing is opened.
QCoro::Task<> runOpenMovie(QPointer<QQuickItem> context, VodItem movie) {
    if (context) co_await openMovie(context, std::move(movie));
}
QCoro::Task<> runOpenSeries(QPointer<QQuickItem> context, SeriesItem series) {
    if (context) co_await openSeries(context, std::move(series));
}
QCoro::Task<> runOpenLive(QPointer<QQuickItem> context, QString key) {
    if (context) co_await openLive(context, std::optional<QString>(std::move(key)));
}
QCoro::Task<> runOpenPlayer(QPointer<QQuickItem> context, PlayRequest request) {
    if (context) co_await openPlayer(context, std::move(request));
}
QCoro::Task<> runToggle(QPointer<AppSession> session, QString kind, QString id) {
    if (!session) co_return;
    co_await session->prefs().toggleFavorite(kind, id);
    // The session can go away while toggleFavorite() is awaited, so the pointer is checked a
    // second time.
    if (session) session->notify();
}
QCoro::Task<> runRefresh(QPointer<AppSession> session) {
    if (session) co_await session->refreshList();
}
} // namespace

// ---- models ----

HomeHero HomeHero::withArt(const QString &newArt, const QString &newDescription) const {
    HomeHero h = *this;
    // An empty argument means "nothing better known" and keeps the present value, so a reply with
    // a plot but no backdrop cannot wipe the picture.
    if (!newArt.isEmpty()) h.art = newArt;
    if (!newDescription.isEmpty()) h.description = newDescription;
    return h;
}

// Unlike withArt(), this replaces both values even when the new ones are empty.
HomeHero HomeHero::withKicker(const QString &newKicker, const QString &icon) const {
    HomeHero h = *this;
    h.kicker = newKicker;
    h.kickerIcon = icon;
    return h;
}

// The actions stay on the C++ side. The map only tells through hasInfo whether there is an info
// action, and a choice comes back through heroAction(), heroInfo() or their page versions.
QVariantMap HomeHero::toMap() const {
    return {{"live", live},
            {"poster", poster},
            {"title", title},
            {"meta", meta},
            {"rating", rating},
            {"description", description},
            {"art", art},
            {"progress", optionalReal(progress)},
            {"left", left},
            {"kicker", kicker},
            {"kickerIcon", kickerIcon},
            {"actionLabel", actionLabel},
            {"hasInfo", info.kind != HomeAction::Kind::none},
            {"kind", kind},
            {"id", id}};
}

HomeItem HomeItem::withArt(const QString &newBackdrop, const QString &description) const {
    HomeItem i = *this;
    // The hero holds its own copy of the art, so card and hero have to be changed together.
    i.hero = hero.withArt(newBackdrop, description);
    if (!newBackdrop.isEmpty()) i.backdrop = newBackdrop;
    return i;
}

QString HomeItem::metaText() const {
    QStringList parts;
    if (!year.isEmpty()) parts << year;
    if (!kindLabel.isEmpty()) parts << kindLabel;
    QString text = parts.join(kDot);
    // The leading dot separates this text from the rating. With year 2020 and label Movie the
    // result is "2020 · Movie", or "· 2020 · Movie" when there is a rating.
    if (!rating.isEmpty() && !text.isEmpty()) text.prepend(QStringLiteral("· "));
    return text;
}

// rebuild() compares these maps to decide whether to publish. A field that is left out here, such
// as onSelect or the hero, can change without the views being told about new rows.
QVariantMap HomeItem::toMap() const {
    return {{"key", key},
            {"card", cardName(card)},
            {"art", art},
            {"title", title},
            {"backdrop", backdrop},
            {"subtitle", subtitle},
            {"progress", optionalReal(progress)},
            {"rating", rating},
            {"year", year},
            {"kindLabel", kindLabel},
            {"meta", metaText()}};
}

// ---- the state ----

HomeScreenState::HomeScreenState(QObject *parent) : SessionView(parent) {}

HomeScreenState::~HomeScreenState() { dispose(); }

// Running coroutines hold their own reference to the flag, so they can still read it after this
// object is gone. A second call does no harm, which matters because the destructor calls this
// again.
void HomeScreenState::dispose() {
    *m_alive = false;
    m_heroTimer.reset();
}

void HomeScreenState::setPhone(bool on) {
    if (m_phone == on) return;
    m_phone = on;
    emit rowsChanged();
    // The phone flag decides which row defaultRow() picks, so the pager pages and the default hero
    // may both change with it.
    pagerNow();
    emit heroChanged();
}

void HomeScreenState::publishRows() {
    QList<KeyedList::Row> rows;
    QHash<QString, KeyedList *> kept;
    for (const HomeRow &r : m_rows) {
        // Reusing the list object for a title keeps the one a view already shows. take() also
        // removes it from m_cardLists, so whatever is left there after the loop belongs to rows
        // that went. Two rows must not share a title, since the title is the key here and in
        // m_columns.
        KeyedList *cards = m_cardLists.take(r.title);
        if (!cards) cards = new KeyedList(this);
        QList<KeyedList::Row> items;
        for (const HomeItem &i : r.items) items.append({i.key, i.toMap()});
        cards->setRows(std::move(items));
        kept.insert(r.title, cards);
        rows.append({r.title, QVariantMap{{"title", r.title},
                                          {"wide", r.wide},
                                          {"loading", r.loading},
                                          {"icon", r.icon},
                                          {"ranked", r.ranked},
                                          {"newBadges", r.newBadges},
                                          {"count", int(r.items.size())},
                                          {"cards", QVariant::fromValue<QObject *>(cards)}}});
    }
    m_rowList.setRows(std::move(rows));
    // The lists of rows that went: their views are gone with the rows.
    for (KeyedList *gone : std::as_const(m_cardLists)) gone->deleteLater();
    m_cardLists = std::move(kept);
}

void HomeScreenState::publishPager() {
    QList<KeyedList::Row> pages;
    for (const QVariant &v : pagerHeroes()) {
        // The key was put into the map by pagerHeroes(). It is the card's key, and pageHero()
        // later finds the page by it.
        const QVariantMap m = v.toMap();
        pages.append({m.value(QStringLiteral("key")).toString(), m});
    }
    m_pagerList.setRows(std::move(pages));
}

void HomeScreenState::pagerNow() {
    publishPager();
    emit pagerChanged();
}

bool HomeScreenState::hasCatalog() const { return session() && session()->catalog(); }

void HomeScreenState::rebuild() {
    // shelfReady() or a session signal may still arrive after dispose(), and nothing may be
    // published then.
    if (!*m_alive) return;
    AppSession *s = session();
    if (s) {
        // A new grouped live catalogue: a channel hero may be gone.
        LiveBuildPtr build = s->catalog() ? s->liveBuild() : nullptr;
        // m_liveSeen covers the first run, when the build and the remembered one may both be null
        // and would look unchanged.
        if (!m_liveSeen || build != m_liveBuildSeen) {
            m_liveSeen = true;
            m_liveBuildSeen = build;
            // A waiting timer holds a copy of its hero, which may be a channel of the old build,
            // so it is dropped along with a live hero on show. Movie and series heroes stay.
            m_heroTimer.reset();
            if (m_hero && m_hero->live) m_hero.reset();
        }
    }
    // Kept apart from m_rows at first, because the loop below needs the old and the new card order
    // side by side.
    std::vector<HomeRow> rows = buildRows();
    // A row's remembered column stays on the same card when cards come or go.
    for (const HomeRow &old : m_rows) {
        const auto col = m_columns.constFind(old.title);
        // Without a remembered column there is nothing to move. A row that is missing from the new
        // rows keeps its entry, so its column is still known if it returns.
        if (col == m_columns.cend()) continue;
        for (const HomeRow &now : rows) {
            if (now.title != old.title) continue;
            QStringList before, after;
            for (const HomeItem &i : old.items) before << i.key;
            for (const HomeItem &i : now.items) after << i.key;
            if (before != after) m_columns.insert(old.title, columnAfterChange(before, after, *col));
        }
    }
    // Replaced even when the maps turn out equal, so that actions and heroes, which the maps leave
    // out, are up to date. Pointers got from findItem() or defaultRow() are invalid from here on.
    m_rows = std::move(rows);
    QVariantList maps;
    for (const HomeRow &r : m_rows) {
        QVariantList items;
        for (const HomeItem &i : r.items) items << i.toMap();
        maps << QVariantMap{{"title", r.title},
                            {"wide", r.wide},
                            {"loading", r.loading},
                            {"icon", r.icon},
                            {"ranked", r.ranked},
                            {"newBadges", r.newBadges},
                            {"items", items}};
    }
    // Equal maps skip the publishing, so a rebuild without visible changes does not disturb the
    // lists the views are bound to.
    if (maps != m_rowMaps) {
        m_rowMaps = maps;
        publishRows();
        emit rowsChanged();
        pagerNow();
    }
    // Signalled in any case, because the hero can differ while the rows look the same, for example
    // after a live hero was reset above.
    heroChangedNow();
    emit changed();
}

// The order of the push_back calls is the order of the rows. History lookups and shelf titles are
// kept in members between calls, while the cards are made anew each time. Without a session or
// catalogue the result is empty.
std::vector<HomeRow> HomeScreenState::buildRows() {
    std::vector<HomeRow> rows;
    AppSession *s = session();
    if (!s || !s->catalog()) return rows;
    const std::shared_ptr<Catalog> cat = s->catalog();
    const VodList movies = cat->vod();
    const SeriesList series = cat->series();
    static const std::vector<Category> noCats;
    const std::vector<Category> &vodCats = cat->vodCats() ? *cat->vodCats() : noCats;
    const std::vector<Category> &seriesCats = cat->seriesCats() ? *cat->seriesCats() : noCats;
    const std::vector<Category> &liveCats = cat->liveCats() ? *cat->liveCats() : noCats;

    // 1. History lookups, made again only when their inputs change.
    const QList<WatchEntry> history = s->prefs().history();
    QStringList keyParts;
    for (const WatchEntry &e : history) keyParts << e.kind + u':' + e.id + u':' + e.seriesId;
    // Position and length are left out of the text on purpose: watching further does not repeat
    // the search through the whole catalogue, and resumeItem() reads those values from the entry
    // itself. The lists are compared by pointer, not by content.
    const QString keyText = keyParts.join(u'|');
    if (!m_historyKey || m_historyKey->movies != movies || m_historyKey->series != series ||
        m_historyKey->text != keyText) {
        QSet<QString> movieIds, seriesIds;
        for (const WatchEntry &e : history) {
            // Any kind other than "movie" is treated as part of a series and looked up by
            // seriesId, not by its own id. The loop for the resume row makes the same split, and
            // the two must agree.
            if (e.kind == u"movie") movieIds.insert(e.id);
            else seriesIds.insert(e.seriesId);
        }
        m_historyMovies.clear();
        m_historySeries.clear();
        if (!movieIds.isEmpty() && movies)
            for (const VodItem &m : *movies)
                if (movieIds.contains(m.streamId)) m_historyMovies.insert(m.streamId, m);
        if (!seriesIds.isEmpty() && series)
            for (const SeriesItem &x : *series)
                if (seriesIds.contains(x.seriesId)) m_historySeries.insert(x.seriesId, x);
        m_historyKey = HistoryKey{movies, series, keyText};
    }

    // 2. Continue watching.
    HomeRow resumeRow;
    resumeRow.title = ::tr(QStringLiteral("continue_watching"));
    resumeRow.wide = true;
    resumeRow.icon = QStringLiteral("recent");
    for (const WatchEntry &e : history) {
        // Entries that are skipped below do not count, so the row can still fill up from older
        // history.
        if (int(resumeRow.items.size()) >= kRowMax) break;
        if (e.kind == u"movie") {
            const auto it = m_historyMovies.constFind(e.id);
            // A title that is no longer in the catalogue has nothing to open and gets no card.
            if (it == m_historyMovies.cend()) continue;
            if (isAdultCategory(vodCats, it->categoryId) || isAdultText(it->name)) continue;
            HomeAction play;
            // A movie card carries two actions: selecting it resumes playback at the saved
            // position, and info opens the movie itself.
            play.kind = HomeAction::Kind::resume;
            play.movie = *it;
            play.entry = e;
            HomeAction info;
            info.kind = HomeAction::Kind::movie;
            info.movie = *it;
            resumeRow.items.push_back(resumeItem(e, it->icon, play, info, QStringLiteral("movie"), it->streamId));
        } else {
            const auto it = m_historySeries.constFind(e.seriesId);
            if (it == m_historySeries.cend()) continue;
            if (isAdultCategory(seriesCats, it->categoryId) || isAdultText(it->name)) continue;
            // For a series entry the action opens the series instead of starting an episode, and
            // no separate info action is filled in.
            HomeAction play;
            play.kind = HomeAction::Kind::series;
            play.series = *it;
            // Only a fallback: resumeItem() prefers the picture saved with the history entry.
            const QString art = it->backdropPath.isEmpty() ? it->cover : it->backdropPath;
            resumeRow.items.push_back(resumeItem(e, art, play, HomeAction(), QStringLiteral("series"), it->seriesId));
        }
    }
    if (!resumeRow.items.empty()) rows.push_back(std::move(resumeRow));

    // 3. Live now.
    const LiveBuildPtr build = s->liveBuild();
    QList<LiveGroupPtr> groups = homeLiveFromPanel(s->homeLiveChannels(), build, cat->liveCats(), s->qualityTags());
    // When the panel's channels give no group, the first category without an adult name that has
    // groups fills the row. The adult check on each channel still follows below.
    if (groups.isEmpty() && build) {
        for (const Category &c : liveCats) {
            if (isAdultName(c.name)) continue;
            const auto it = build->byCategory.constFind(c.id);
            if (it != build->byCategory.cend() && !it->isEmpty()) {
                groups = *it;
                break;
            }
        }
    }
    HomeRow liveRow;
    liveRow.title = ::tr(QStringLiteral("live_now"));
    liveRow.wide = true;
    liveRow.icon = QStringLiteral("live");
    for (const LiveGroupPtr &g : std::as_const(groups)) {
        if (int(liveRow.items.size()) >= kRowMax) break;
        // Must come before the calls of g->first() below, which need a first variant.
        if (!g || !g->firstVariant) continue;
        if (isAdultCategory(liveCats, g->first().categoryId) || isAdultText(g->first().name)) continue;
        liveRow.items.push_back(channelItem(g));
    }
    if (!liveRow.items.empty()) rows.push_back(std::move(liveRow));

    // 4. Shelves, taken over when the shelf builder has one for new inputs.
    const TmdbFeatured &featured = s->featured();
    // The shelf may become ready after this object is gone, so the callback holds a QPointer
    // instead of this.
    const QPointer<HomeScreenState> self(this);
    const auto ready = [self] {
        if (self) self->shelfReady();
    };
    // While no shelf is ready for new inputs, the titles taken over last time stay in the members
    // and keep their rows filled. Once it is ready, shelfReady() runs rebuild() and this call
    // finds it.
    const auto movieShelf = shelfOf(movies, cat->vodCats(), featured.movies, kMovieShelfSpec, this, ready);
    if (movieShelf) {
        const void *id = movies.get();
        // Taken over only when the list, the categories or the picks are others than last time.
        // Otherwise each rebuild would copy the titles and could repeat the firstCat() pass. While
        // m_movieShelfNone is set, the shelf is taken whatever the comparisons say.
        if (m_movieShelfNone || m_movieShelf != id || m_movieShelfCats != cat->vodCats() ||
            m_movieShelfPicks != featured.movies) {
            m_movieShelf = id;
            m_movieShelfCats = cat->vodCats();
            m_movieShelfPicks = featured.movies;
            m_movieShelfNone = false;
            m_featuredMovies = movieShelf->featured;
            // An empty featured list falls back to the first suitable category, so the row still
            // has something to offer.
            if (m_featuredMovies.empty())
                m_featuredMovies = firstCat(cat->vodCats(), movies, [](const VodItem &m) -> const QString & {
                    return m.categoryId;
                }, [](const VodItem &m) -> const QString & { return m.name; });
            m_recentMovies = movieShelf->recent;
        }
    }
    const auto seriesShelf = shelfOf(series, cat->seriesCats(), featured.series, kSeriesShelfSpec, this, ready);
    if (seriesShelf) {
        const void *id = series.get();
        // The same rule as for movies, with its own remembered inputs, so a change in one
        // catalogue list leaves the other shelf alone.
        if (m_seriesShelfNone || m_seriesShelf != id || m_seriesShelfCats != cat->seriesCats() ||
            m_seriesShelfPicks != featured.series) {
            m_seriesShelf = id;
            m_seriesShelfCats = cat->seriesCats();
            m_seriesShelfPicks = featured.series;
            m_seriesShelfNone = false;
            m_featuredSeries = seriesShelf->featured;
            if (m_featuredSeries.empty())
                m_featuredSeries = firstCat(cat->seriesCats(), series, [](const SeriesItem &m) -> const QString & {
                    return m.categoryId;
                }, [](const SeriesItem &m) -> const QString & { return m.name; });
            m_recentSeries = seriesShelf->recent;
        }
    }

    // 6.-7. Featured rows, ranked when the panel picked any title.
    const bool ranked = !featured.movies.isEmpty() || !featured.series.isEmpty();
    HomeRow fm;
    fm.title = ::tr(QStringLiteral("featured_movies"));
    fm.icon = QStringLiteral("star");
    if (!m_featuredMovies.empty()) {
        // One flag serves both featured rows, so picks for movies alone rank the series row too.
        fm.ranked = ranked;
        for (const VodItem &m : m_featuredMovies) fm.items.push_back(movieItem(m));
        rows.push_back(std::move(fm));
    } else if (cat->pending().contains(QStringLiteral("vod")) || !movieShelf) {
        // A row without cards that stands in while the list is pending or the shelf is not ready.
        // Once both are done and there is still no title, the row is left out altogether.
        fm.loading = true;
        rows.push_back(std::move(fm));
    }
    HomeRow fs;
    fs.title = ::tr(QStringLiteral("featured_series"));
    fs.icon = QStringLiteral("star");
    if (!m_featuredSeries.empty()) {
        fs.ranked = ranked;
        for (const SeriesItem &x : m_featuredSeries) fs.items.push_back(seriesItem(x));
        rows.push_back(std::move(fs));
    } else if (cat->pending().contains(QStringLiteral("series")) || !seriesShelf) {
        fs.loading = true;
        rows.push_back(std::move(fs));
    }

    // 8. Recently added.
    if (!m_recentMovies.empty()) {
        HomeRow r;
        r.title = ::tr(QStringLiteral("recent_movies"));
        r.icon = QStringLiteral("film");
        r.newBadges = true;
        for (const VodItem &m : m_recentMovies) r.items.push_back(movieItem(m));
        rows.push_back(std::move(r));
    }
    if (!m_recentSeries.empty()) {
        HomeRow r;
        r.title = ::tr(QStringLiteral("recent_series"));
        r.icon = QStringLiteral("series");
        r.newBadges = true;
        for (const SeriesItem &x : m_recentSeries) r.items.push_back(seriesItem(x));
        rows.push_back(std::move(r));
    }
    return rows;
}

void HomeScreenState::shelfReady() {
    // The QPointer in the callback only shows that the object exists. The flag also stops a
    // rebuild after dispose().
    if (*m_alive) rebuild();
}

// ---- cards ----

HomeItem HomeScreenState::movieItem(const VodItem &m) const {
    const auto [name, year] = splitYear(m.name);
    HomeItem i;
    // Each card type has its own key prefix. Movie 12 becomes "m12", the form that movieArt()
    // sends with artArrived(), so the two must change together.
    i.key = u'm' + m.streamId;
    i.card = HomeItem::poster;
    i.art = m.icon;
    i.title = name;
    i.rating = ratingText(m.rating);
    i.year = year;
    i.kindLabel = ::tr(QStringLiteral("movie"));
    i.onSelect.kind = HomeAction::Kind::movie;
    i.onSelect.movie = m;
    HomeHero &h = i.hero;
    h.poster = m.icon;
    h.title = name;
    h.meta = {year, i.kindLabel};
    h.rating = i.rating;
    // No backdrop has been set for a movie at this point. movieArt() loads it later and
    // resolveArt() puts it in.
    h.art = i.backdrop;
    h.kickerIcon = QStringLiteral("star");
    h.actionLabel = ::tr(QStringLiteral("fl_quno_watch"));
    h.action = i.onSelect;
    h.kind = QStringLiteral("movie");
    h.id = m.streamId;
    return i;
}

HomeItem HomeScreenState::seriesItem(const SeriesItem &x) const {
    const auto [name, year] = splitYear(x.name);
    HomeItem i;
    // seriesArt() sends the same "s" form with artArrived().
    i.key = u's' + x.seriesId;
    i.card = HomeItem::poster;
    i.art = x.cover;
    i.title = name;
    i.backdrop = x.backdropPath;
    i.rating = ratingText(x.rating);
    i.year = year;
    i.kindLabel = ::tr(QStringLiteral("fl_series_one"));
    i.onSelect.kind = HomeAction::Kind::series;
    i.onSelect.series = x;
    HomeHero &h = i.hero;
    h.poster = x.cover;
    h.title = name;
    h.meta = {year, i.kindLabel};
    h.rating = i.rating;
    h.description = x.plot;
    // A backdrop that is just the cover again counts as no art. The empty value makes setHero()
    // ask seriesArt() for a real one.
    h.art = i.backdrop == x.cover ? QString() : i.backdrop;
    h.kickerIcon = QStringLiteral("star");
    h.actionLabel = ::tr(QStringLiteral("fl_quno_watch"));
    h.action = i.onSelect;
    h.kind = QStringLiteral("series");
    h.id = x.seriesId;
    return i;
}

HomeItem HomeScreenState::resumeItem(const WatchEntry &e, const QString &art, HomeAction play, HomeAction info,
                                     const QString &kind, const QString &id) const {
    const bool movie = e.kind == u"movie";
    HomeItem i;
    // Made from the history entry's own id, while hero.id below gets the id of the catalogue
    // title. Two entries of one series thus have separate keys but share their details art.
    i.key = u'h' + e.kind + e.id;
    i.card = HomeItem::resume;
    i.art = e.img.isEmpty() ? art : e.img;
    i.title = e.title;
    i.subtitle = movie ? ::tr(QStringLiteral("movie")) : e.subtitle;
    i.progress = e.progress();
    // Copied here because play is moved into the hero further down.
    i.onSelect = play;
    HomeHero &h = i.hero;
    h.title = e.title;
    h.meta = {i.subtitle};
    h.art = i.art;
    h.progress = i.progress;
    // Without a known length there is no time left to show. With a length of 7,200,000 ms and a
    // position of 5,400,000 ms, 1,800,000 ms are left, which is 30 minutes.
    if (e.durMs >= 1)
        h.left = ::tr(QStringLiteral("fl_quno_left"), {{"t", formatLeft(e.durMs - e.posMs)}});
    // This card brings its own kicker, with the subtitle added for a series entry, and setHero()
    // keeps it. defaultHero() and the pager replace it with the row's title.
    h.kicker = movie ? ::tr(QStringLiteral("continue_watching"))
                     : ::tr(QStringLiteral("continue_watching")) + kDot + e.subtitle;
    h.kickerIcon = QStringLiteral("recent");
    h.actionLabel = ::tr(QStringLiteral("fl_quno_resume"));
    h.action = std::move(play);
    h.info = std::move(info);
    h.kind = kind;
    h.id = id;
    return i;
}

HomeItem HomeScreenState::channelItem(const LiveGroupPtr &g) const {
    HomeItem i;
    i.key = u'l' + g->key;
    i.card = HomeItem::channel;
    i.art = g->icon;
    i.title = g->name;
    const QString live = ::tr(QStringLiteral("live"));
    // A channel with number 7 reads as the live label, " · " and 7. Without a number the label
    // stands alone.
    i.subtitle = g->first().num.isEmpty() ? live : live + kDot + g->first().num;
    i.onSelect.kind = HomeAction::Kind::live;
    i.onSelect.groupKey = g->key;
    HomeHero &h = i.hero;
    h.live = true;
    h.title = g->name;
    h.meta = {live};
    if (!g->badge.isEmpty()) h.meta << g->badge;
    h.art = g->icon;
    h.kickerIcon = QStringLiteral("star");
    h.actionLabel = ::tr(QStringLiteral("fl_quno_watch"));
    // The hero gets no kind or id. The favourite methods stop at an empty kind, and art is loaded
    // only for "movie" and "series", so channels take part in neither.
    h.action = i.onSelect;
    return i;
}

// ---- hero ----

const HomeRow *HomeScreenState::defaultRow() const {
    const HomeRow *first = nullptr;
    for (const HomeRow &r : m_rows) {
        if (r.items.empty()) continue;
        if (!first) first = &r;
        // With the rows Live now and Featured movies, a wide screen takes Live now and a phone
        // takes Featured movies. If channels are all there is, the phone falls back to that first
        // row. Loading rows have no cards and are passed over.
        if (!m_phone) return first;
        if (r.items.front().card != HomeItem::channel) return &r;
    }
    return first;
}

std::optional<HomeHero> HomeScreenState::defaultHero() const {
    const HomeRow *row = defaultRow();
    if (!row) return std::nullopt;
    // The first card goes through resolveArt(), so art that has already arrived shows here without
    // a hero having been chosen.
    return resolveArt(row->items.front()).hero.withKicker(row->title, row->icon);
}

// A chosen hero wins until it is reset. After that the first card of the default row is used,
// worked out afresh on each call.
std::optional<HomeHero> HomeScreenState::shownHero() const { return m_hero ? m_hero : defaultHero(); }

QVariantMap HomeScreenState::heroMap() const {
    const auto h = shownHero();
    return h ? h->toMap() : QVariantMap();
}

QVariantList HomeScreenState::pagerHeroes() const {
    QVariantList out;
    const HomeRow *row = defaultRow();
    if (!row) return out;
    // The pager holds at most six pages. pageHero() uses the same limit, so a key from a page can
    // be found again there.
    for (size_t i = 0; i < row->items.size() && i < 6; ++i) {
        QVariantMap m = resolveArt(row->items[i]).hero.withKicker(row->title, row->icon).toMap();
        m.insert(QStringLiteral("key"), row->items[i].key);
        out << m;
    }
    return out;
}

void HomeScreenState::heroChangedNow() {
    // Raised before the signal, so a handler that reads the counter already gets the new value.
    ++m_heroTick;
    emit heroChanged();
}

void HomeScreenState::showHero(const HomeHero &hero) {
    m_hero = hero;
    heroChangedNow();
}

// The row is part of the search because the same title can stand in several rows under one key,
// for example featured and recently added. The result points into m_rows and is valid only until
// the next rebuild().
const HomeItem *HomeScreenState::findItem(const QString &row, const QString &key, const HomeRow **rowOut) const {
    for (const HomeRow &r : m_rows) {
        if (r.title != row) continue;
        for (const HomeItem &i : r.items)
            if (i.key == key) {
                if (rowOut) *rowOut = &r;
                return &i;
            }
    }
    return nullptr;
}

void HomeScreenState::setHero(const QString &rowTitle, const QString &key) {
    const HomeRow *row = nullptr;
    const HomeItem *item = findItem(rowTitle, key, &row);
    // An unknown card changes nothing, and a hero that is already waiting still appears.
    if (!item) return;
    // Each move of the focus drops the waiting hero, so running quickly along a row shows only the
    // card where the focus rests for kHeroDelayMs.
    m_heroTimer.reset();
    if (m_focusedRow != rowTitle) {
        m_focusedRow = rowTitle;
        emit focusedRowChanged();
    }
    HomeHero hero = resolveArt(*item).hero;
    // Only heroes without a kicker take the row's title. Resume cards keep their own.
    if (hero.kicker.isEmpty()) hero = hero.withKicker(row->title, row->icon);
    const QPointer<HomeScreenState> self(this);
    // Hero and title are captured as copies, because a rebuild() during the delay would leave item
    // and row pointing at freed cards.
    m_heroTimer = Clock::get().singleShot(kHeroDelayMs, [self, hero, rowTitle] {
        if (!self || !*self->m_alive) return;
        self->showHero(hero);
        if (hero.kind == u"movie") {
            // Everything comes in as parameters, not captures: the lambda object is gone when this
            // block ends, while the coroutine's frame keeps its parameters through the wait.
            auto prefetch = [](QPointer<HomeScreenState> self, QString row, QString id) -> QCoro::Task<> {
                co_await self->movieArt(id);
                // The wait may have outlived the screen or the hero. If another title is on show
                // by now, its own run looks after the neighbour.
                if (!self || !*self->m_alive || !self->m_hero || self->m_hero->id != id) co_return;
                // An active timer means that the focus has moved on, so loading ahead for this
                // card would be wasted.
                if (self->m_heroTimer && self->m_heroTimer->active()) co_return;
                for (const HomeRow &r : self->m_rows) {
                    if (r.title != row) continue;
                    // In a row A, B, C a rest on B loads B first and then C. The bound i + 1
                    // leaves out the last card, which has no neighbour.
                    for (size_t i = 0; i + 1 < r.items.size(); ++i) {
                        if (r.items[i].hero.id != id) continue;
                        const HomeHero &next = r.items[i + 1].hero;
                        if (next.kind == u"movie") runDetached(self->movieArt(next.id), QStringLiteral("home art"));
                        co_return;
                    }
                }
            };
            runDetached(prefetch(self, rowTitle, hero.id), QStringLiteral("home art"));
        } else if (hero.kind == u"series") {
            // A series that already has art of its own needs no request here, and no neighbour is
            // loaded ahead.
            if (hero.art.isEmpty() || hero.art == hero.poster)
                runDetached(self->seriesArt(hero.id), QStringLiteral("home art"));
        }
    }, this);
}

void HomeScreenState::showPage(int index) {
    const HomeRow *row = defaultRow();
    if (!row || index < 0 || index >= int(row->items.size())) return;
    // Paging shows its hero at once, so a hero still waiting from setHero() must not replace it
    // afterwards.
    m_heroTimer.reset();
    const HomeHero hero = resolveArt(row->items[size_t(index)]).hero.withKicker(row->title, row->icon);
    showHero(hero);
    // May be called for each page turn, since movieArt() and seriesArt() return early for titles
    // they have already asked for.
    fetchHeroArt(hero);
}

void HomeScreenState::fetchHeroArt(const HomeHero &hero) {
    if (hero.kind == u"movie") runDetached(movieArt(hero.id), QStringLiteral("home art"));
    else if (hero.kind == u"series") runDetached(seriesArt(hero.id), QStringLiteral("home art"));
}

// ---- details art ----

std::shared_ptr<const XtreamClient> HomeScreenState::currentClient() {
    AppSession *s = session();
    if (!s || !s->client()) {
        m_client.reset();
        m_clientKey.clear();
        return nullptr;
    }
    const XtreamClient &c = *s->client();
    // The key changes with the session's open generation, the base address or the login. While it
    // stays the same, callers get the same pointer, and the art caches use that pointer to tell
    // whether their content still belongs to the current client.
    const QString key = QString::number(s->openGeneration()) + u'|' + c.base() + u'|' + c.login().username +
                        u'|' + c.login().password;
    if (!m_client || key != m_clientKey) {
        // A shared copy, so a request under way keeps its client alive even when the session moves
        // to another one.
        m_client = std::make_shared<const XtreamClient>(c);
        m_clientKey = key;
    }
    return m_client;
}

HomeItem HomeScreenState::resolveArt(const HomeItem &item) const {
    if (item.hero.kind == u"movie") {
        const auto it = m_movieInfo.constFind(item.hero.id);
        // Empty values in the reply keep what the card already has.
        if (it != m_movieInfo.cend()) return item.withArt(it->backdrop, it->plot);
    } else if (item.hero.kind == u"series" && m_seriesInfoClient && m_seriesInfoClient == m_client) {
        const auto it = m_seriesInfo.constFind(item.hero.id);
        if (it != m_seriesInfo.cend())
            return item.withArt(it->backdrop.isEmpty() ? item.backdrop : it->backdrop, it->plot);
    }
    return item;
}

QVariantMap HomeScreenState::resolved(const QString &row, const QString &key) const {
    const HomeItem *item = findItem(row, key);
    return item ? resolveArt(*item).toMap() : QVariantMap();
}

QCoro::Task<> HomeScreenState::movieArt(QString id) {
    const auto client = currentClient();
    if (!client) co_return;
    // Ids belong to one client, so what was learned from the former one is thrown away before
    // anything is looked up.
    if (client != m_movieInfoClient) {
        m_movieInfoClient = client;
        m_movieInfo.clear();
        m_movieInfoAsked.clear();
    }
    if (id.isEmpty() || m_movieInfoAsked.contains(id)) co_return;
    // Marked before the wait, so a second call for the same title during the request returns at
    // once.
    m_movieInfoAsked.insert(id);
    if (m_movieInfoAsked.size() > kArtAskedMax) {
        // Both are emptied together. If only the art went, the titles would still count as asked
        // and could not get it back.
        m_movieInfoAsked.clear();
        m_movieInfo.clear();
    }
    const std::shared_ptr<bool> alive = m_alive;
    const QPointer<HomeScreenState> self(this);
    std::optional<MovieInfo> info;
    try {
        info = co_await MoviePreview::load(client, id);
    } catch (...) {
    }
    if (!self || !*alive) co_return;
    if (!info) {
        // A failed load is forgotten so that a later visit can try again. A reply without backdrop
        // and plot stays marked, as asking again would bring nothing new.
        m_movieInfoAsked.remove(id);
        co_return;
    }
    // The client may have changed during the wait, and the same id can mean another title there,
    // so a late reply is dropped.
    if (currentClient() != client) co_return;
    if (info->backdrop.isEmpty() && info->plot.isEmpty()) co_return;
    m_movieInfo.insert(id, *info);
    emit artArrived(u'm' + id);
    // The pages are built through resolveArt(), so they pick up the new art only when they are
    // published again.
    pagerNow();
    // m_hero is a copy made before the art came, so it has to be updated by itself, and only if it
    // still shows this title.
    if (m_hero && m_hero->kind == u"movie" && m_hero->id == id) showHero(m_hero->withArt(info->backdrop, info->plot));
}

QCoro::Task<> HomeScreenState::seriesArt(QString id) {
    const auto client = currentClient();
    if (!client || id.isEmpty()) co_return;
    if (client != m_seriesInfoClient) {
        m_seriesInfoClient = client;
        m_seriesInfo.clear();
        m_seriesInfoAsked.clear();
    }
    // Checked before the new id goes in, so the title being asked for stays marked even when the
    // cache has just been emptied.
    if (m_seriesInfoAsked.size() >= kArtAskedMax) {
        m_seriesInfoAsked.clear();
        m_seriesInfo.clear();
    }
    if (m_seriesInfoAsked.contains(id)) co_return;
    m_seriesInfoAsked.insert(id);
    const std::shared_ptr<bool> alive = m_alive;
    const QPointer<HomeScreenState> self(this);
    std::optional<SeriesInfo> info;
    try {
        const Json reply = co_await client->seriesInfo(id);
        nlohmann::ordered_json wrapped = nlohmann::ordered_json::object();
        // Only the info object is handed on. The rest of the reply, such as episode lists, is not
        // needed for art and plot.
        if (reply.is_object() && reply.contains("info")) wrapped["info"] = reply["info"];
        info = SeriesInfo::fromJson(wrapped);
    } catch (...) {
    }
    if (!self || !*alive) co_return;
    if (!info) {
        // If another client has taken over the cache, the set holds that client's ids and a late
        // failure must not remove one of them.
        if (client == m_seriesInfoClient) m_seriesInfoAsked.remove(id);
        co_return;
    }
    // Also brings m_client up to date, which resolveArt() compares with m_seriesInfoClient before
    // it uses a stored entry.
    if (currentClient() != client) co_return;
    if (info->backdrop.isEmpty() && info->plot.isEmpty()) co_return;
    m_seriesInfo.insert(id, *info);
    emit artArrived(u's' + id);
    pagerNow();
    if (m_hero && m_hero->kind == u"series" && m_hero->id == id)
        showHero(m_hero->withArt(info->backdrop, info->plot));
}

// ---- choices ----

void HomeScreenState::runAction(QQuickItem *context, const HomeAction &a) {
    // Opening runs detached and may outlast the item, hence the QPointer. The action's values are
    // copied into the coroutines, so a rebuild() that replaces the cards does not affect them.
    const QPointer<QQuickItem> ctx(context);
    switch (a.kind) {
    case HomeAction::Kind::none: return;
    case HomeAction::Kind::movie: runDetached(runOpenMovie(ctx, a.movie), QStringLiteral("openMovie")); return;
    case HomeAction::Kind::series: runDetached(runOpenSeries(ctx, a.series), QStringLiteral("openSeries")); return;
    case HomeAction::Kind::live: runDetached(runOpenLive(ctx, a.groupKey), QStringLiteral("openLive")); return;
    case HomeAction::Kind::resume: resumeMovie(context, a.entry, a.movie); return;
    }
}

void HomeScreenState::resumeMovie(QQuickItem *context, const WatchEntry &entry, const VodItem &movie) {
    AppSession *s = session();
    // The stream address is built from the client, so without one there is nothing to play.
    if (!s || !s->client()) return;
    PlayRequest request(QStringLiteral("movie"), movie.streamId, splitYear(movie.name).first,
                        s->client()->movieUrl(movie.streamId, movie.containerExt), QString(), movie.icon,
                        entry.posMs, QString(), false);
    runDetached(runOpenPlayer(QPointer<QQuickItem>(context), std::move(request)), QStringLiteral("openPlayer"));
}

void HomeScreenState::select(QQuickItem *context, const QString &row, const QString &key) {
    if (const HomeItem *item = findItem(row, key)) runAction(context, item->onSelect);
}

void HomeScreenState::heroAction(QQuickItem *context) {
    // shownHero() returns a copy, so the action stays valid even if the hero changes while it is
    // started.
    if (const auto h = shownHero()) runAction(context, h->action);
}

void HomeScreenState::heroInfo(QQuickItem *context) {
    if (const auto h = shownHero()) runAction(context, h->info);
}

bool HomeScreenState::isFavourite(const std::optional<HomeHero> &h) const {
    // Favourites are stored by kind and id. A hero without a kind, such as a channel, is never a
    // favourite.
    return h && !h->kind.isEmpty() && session() && session()->prefs().isFavorite(h->kind, h->id);
}

void HomeScreenState::toggleFavourite(const std::optional<HomeHero> &h) {
    if (!h || h->kind.isEmpty() || !session()) return;
    runDetached(runToggle(QPointer<AppSession>(session()), h->kind, h->id), QStringLiteral("favourite"));
}

bool HomeScreenState::heroFavourite() const { return isFavourite(shownHero()); }

void HomeScreenState::toggleHeroFavourite() { toggleFavourite(shownHero()); }

std::optional<HomeHero> HomeScreenState::pageHero(const QString &key) const {
    // Looks in the default row as it is now. If a rebuild() has removed the card, the result is
    // empty and the page's actions do nothing.
    const HomeRow *row = defaultRow();
    if (!row) return std::nullopt;
    for (size_t i = 0; i < row->items.size() && i < 6; ++i)
        if (row->items[i].key == key) return resolveArt(row->items[i]).hero.withKicker(row->title, row->icon);
    return std::nullopt;
}

void HomeScreenState::pageAction(QQuickItem *context, const QString &key) {
    if (const auto h = pageHero(key)) runAction(context, h->action);
}

void HomeScreenState::pageInfo(QQuickItem *context, const QString &key) {
    if (const auto h = pageHero(key)) runAction(context, h->info);
}

bool HomeScreenState::pageFavourite(const QString &key) const { return isFavourite(pageHero(key)); }

void HomeScreenState::togglePageFavourite(const QString &key) { toggleFavourite(pageHero(key)); }

// Stored under the row's title. rebuild() moves the value when the cards of that row change.
void HomeScreenState::setColumn(const QString &row, int column) { m_columns.insert(row, column); }

void HomeScreenState::pullRefresh() {
    if (session()) runDetached(runRefresh(QPointer<AppSession>(session())), QStringLiteral("refreshList"));
}

// ---- messages ----

void HomeScreenState::firstFrame() {
    // The messages start once per object, however often a first frame is reported.
    if (m_started) return;
    m_started = true;
    runDetached(showMessages(), QStringLiteral("home messages"));
}

QCoro::Task<> HomeScreenState::showMessages() {
    const std::shared_ptr<bool> alive = m_alive;
    const QPointer<HomeScreenState> self(this);
    for (;;) {
        // Checked again on each round, because the waits below give control back and the screen
        // may be gone by then. m_showingMessage keeps a second run from opening a dialog on top of
        // the first.
        if (!self || !*alive || m_showingMessage || !session()) co_return;
        AppSession *s = session();
        // The notice is held back until no message is left. With one notice and two messages, both
        // dialogs come first and the toast last. A notice already held is not overwritten in later
        // rounds.
        if (!m_notice) m_notice = s->takeNotice();
        const std::optional<PanelMessage> message = s->nextMessage();
        if (!message) {
            if (m_notice) showToast(::tr(*std::exchange(m_notice, std::nullopt)));
            co_return;
        }
        m_showingMessage = true;
        co_await sleepMs(kMessageDelayMs);
        if (!self || !*alive || !session()) co_return;
        // Read after the delay, so the dialog uses the language in force when it opens.
        const QString lang = session()->prefs().lang();
        DialogRequest request;
        request.name = QStringLiteral("message");
        request.source = QUrl(QStringLiteral("qrc:/Quno/Screens/Home/HomeMessage.qml"));
        request.width = 900;
        request.properties = {{"title", message->titleFor(lang)},
                              {"body", message->bodyFor(lang)},
                              {"warning", message->warning}};
        co_await showV2Dialog(std::move(request));
        if (!self || !*alive || !session()) co_return;
        // Awaited before the loop asks nextMessage() again, so the closed message is dealt with
        // before the next one is chosen.
        co_await session()->closeMessage(*message);
        if (!self || !*alive) co_return;
        m_showingMessage = false;
        co_await sleepMs(kMessageGapMs);
    }
}
