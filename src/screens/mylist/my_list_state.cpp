/*
 * Turns the stored favourites and watch history into the cards and the hero of one screen. Changes
 * meet in rebuild(): it first makes sure that the wanted ids have been looked up in the catalogue,
 * then builds the entries for the current filter, fills the model and emits changed(). A long
 * lookup runs as a coroutine in slices and calls rebuild() again when it ends. m_alive, m_gone and
 * the seek generation stop work that has been overtaken or has outlived the screen.
 */
#include "screens/mylist/my_list_state.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "provider/titles.h"
#include "session/app_session.h"
#include "ui/kit/page_focus.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/navigation.h"

#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
MyListEntry movieEntry(const VodItem &m) {
    MyListEntry e;
    // The prefix keeps a movie and a series with the same id apart, since both kinds share one
    // list of keys.
    e.key = QStringLiteral("m") + m.streamId;
    e.title = m.name;
    e.poster = m.icon;
    e.rating = m.rating;
    e.isMovie = true;
    e.movie = m;
    return e;
}

MyListEntry seriesEntry(const SeriesItem &s) {
    MyListEntry e;
    e.key = QStringLiteral("s") + s.seriesId;
    e.title = s.name;
    e.poster = s.cover;
    e.rating = s.rating;
    e.isMovie = false;
    e.backdrop = s.backdropPath;
    e.plot = s.plot;
    e.series = s;
    return e;
}

// The title is taken by value because a rebuild replaces m_entries while the page is still
// opening. A context that is gone opens nothing.
QCoro::Task<> runOpenMovie(QPointer<QQuickItem> context, VodItem movie) {
    if (context) co_await openMovie(context, std::move(movie));
}
QCoro::Task<> runOpenSeries(QPointer<QQuickItem> context, SeriesItem series) {
    if (context) co_await openSeries(context, std::move(series));
}
} // namespace

MyListState::MyListState(QObject *parent) : SessionView(parent), m_model(this) {}

// Coroutines and timers hold their own copy of the shared flag, so they can still read it once
// this object is gone.
MyListState::~MyListState() { *m_alive = false; }

int MyListState::columns(qreal width, bool phone) {
    if (phone) return 3;
    // A width of 1920 gives 1668 / 224 = 7.4, so 7 columns; 600 gives 1 and is raised to 2.
    return std::clamp(int(std::floor((width - 180 - 96 + 24) / 224)), 2, 10);
}

// A snapshot of what a lookup depends on: both lists and the wanted ids. Comparing two of them
// tells whether an earlier lookup still holds.
MyListState::Sought MyListState::soughtNow() const {
    Sought out;
    const AppSession *s = session();
    if (!s || !s->catalog()) return out;
    out.movies = s->catalog()->vod();
    out.series = s->catalog()->series();
    const AppPrefs &prefs = s->prefs();
    for (const QString &id : prefs.favorites(QStringLiteral("movie"))) out.movieIds.insert(id);
    for (const QString &id : prefs.favorites(QStringLiteral("series"))) out.seriesIds.insert(id);
    for (const WatchEntry &w : prefs.history()) {
        // Any kind other than a movie counts by its series, so three watched episodes of one
        // series add a single id.
        if (w.kind == u"movie") out.movieIds.insert(w.id);
        else out.seriesIds.insert(w.seriesId);
    }
    return out;
}

// True when the maps match what is wanted now. The same lookup already under way is left to
// finish; anything else starts a new one, and the raised generation makes the older one stop at
// its next slice.
bool MyListState::titlesFound() {
    Sought sought = soughtNow();
    if (m_found == sought) return true;
    if (m_seeking == sought) return false;
    // Set before the walk starts, because a walk that never yields clears it before runDetached
    // returns, and the last line reads that.
    m_seeking = sought;
    runDetached(findTitles(std::move(sought), ++m_seekGeneration), QStringLiteral("mylist"));
    return !m_seeking;  // a small catalogue is walked at once
}

// Only the titles the favourites and the history name are looked up, in one
// walk of each list with that small set of ids; on a big catalogue the walk
// (about 15 ms for 250,000 movies) yields to the loop every 5 ms: with the
// page being made and drawn around it, a longer slice held the loop past 10 ms.
QCoro::Task<> MyListState::findTitles(Sought sought, int generation) {
    const std::shared_ptr<bool> alive = m_alive;
    const size_t total = (sought.movies ? sought.movies->size() : 0) + (sought.series ? sought.series->size() : 0);
    const bool sliced = total > kSliceAbove;
    bool yielded = false;
    QElapsedTimer slice;
    slice.start();
    // Between slices: false when the walk is overtaken or the screen gone.
    const auto nextSlice = [&]() -> QCoro::Task<bool> {
        co_await yieldToLoop();
        yielded = true;
        slice.restart();
        // The flag is tested first: m_gone and m_seekGeneration are members and must not be read
        // after the object is destroyed.
        co_return *alive && !m_gone && generation == m_seekGeneration;
    };
    // The timer is read only at every 1024th item (0, 1024, 2048 and so on), which keeps the check
    // cheap. Lists at or below kSliceAbove in total never yield.
    const auto due = [&](size_t i) { return sliced && (i & 1023) == 0 && slice.elapsed() >= 5; };
    QHash<QString, const VodItem *> movies;
    QHash<QString, const SeriesItem *> series;
    if (sought.movies && !sought.movieIds.isEmpty())
        for (size_t i = 0; i < sought.movies->size(); ++i) {
            const VodItem &m = (*sought.movies)[i];
            // The map points into the list instead of copying the item. If an id occurs twice, the
            // later item wins.
            if (sought.movieIds.contains(m.streamId)) movies.insert(m.streamId, &m);
            if (due(i) && !co_await nextSlice()) co_return;
        }
    if (sought.series && !sought.seriesIds.isEmpty())
        for (size_t i = 0; i < sought.series->size(); ++i) {
            const SeriesItem &sr = (*sought.series)[i];
            if (sought.seriesIds.contains(sr.seriesId)) series.insert(sr.seriesId, &sr);
            if (due(i) && !co_await nextSlice()) co_return;
        }
    // Published together with no suspension in between, so the maps and m_found agree. A walk that
    // was stopped leaves the earlier result untouched.
    m_movieById = std::move(movies);
    m_seriesById = std::move(series);
    m_found = std::move(sought);
    m_seeking.reset();
    // A walk that never yielded is still inside the caller's rebuild(), which carries on by
    // itself; a second call would nest.
    if (yielded) rebuild();
}

// Relies on the maps that findTitles filled, so rebuild() calls it only after titlesFound(). Ids
// without a title in the catalogue are skipped.
std::vector<MyListEntry> MyListState::items() {
    const AppSession *s = session();
    if (!s || !s->catalog()) return {};
    const QHash<QString, const VodItem *> &movieById = m_movieById;
    const QHash<QString, const SeriesItem *> &seriesById = m_seriesById;

    std::vector<MyListEntry> out;
    const AppPrefs &prefs = s->prefs();
    if (m_filter == watched) {
        // The history can name a series once per episode; only its first appearance makes a card,
        // which keeps the history's order.
        QSet<QString> kept;
        for (const WatchEntry &w : prefs.history()) {
            std::optional<MyListEntry> e;
            if (w.kind == u"movie") {
                if (const VodItem *m = movieById.value(w.id)) e = movieEntry(*m);
            } else if (const SeriesItem *sr = seriesById.value(w.seriesId)) {
                e = seriesEntry(*sr);
            }
            if (!e || kept.contains(e->key)) continue;
            kept.insert(e->key);
            out.push_back(std::move(*e));
        }
        return out;
    }
    // Stored newest first: walked from the end, the oldest favourite leads.
    if (m_filter != series) {
        const QStringList ids = prefs.favorites(QStringLiteral("movie"));
        for (auto it = ids.crbegin(); it != ids.crend(); ++it)
            if (const VodItem *m = movieById.value(*it)) out.push_back(movieEntry(*m));
    }
    if (m_filter == movies) return out;
    const QStringList ids = prefs.favorites(QStringLiteral("series"));
    for (auto it = ids.crbegin(); it != ids.crend(); ++it)
        if (const SeriesItem *sr = seriesById.value(*it)) out.push_back(seriesEntry(*sr));
    return out;
}

void MyListState::rebuild() {
    if (m_gone) return;
    // Until the walk ends the entries stay as they were; the screen's first
    // shows none, and no empty text (`finding`).
    if (!titlesFound()) {
        emit changed();
        return;
    }
    const AppSession *s = session();
    m_entries = items();
    // Counts the stored favourites whatever the filter, including ids the catalogue lacks: 5
    // movies and 2 series give 7 even when fewer cards are shown.
    m_count = s && s->catalog() ? int(s->prefs().favorites(QStringLiteral("movie")).size() +
                                      s->prefs().favorites(QStringLiteral("series")).size())
                                : 0;
    std::vector<CardRow> rows;
    rows.reserve(m_entries.size());
    for (const MyListEntry &e : m_entries) {
        const auto [title, year] = splitYear(e.title);
        rows.push_back({e.key, e.poster, title, year, e.rating, {},
                        e.isMovie ? QStringLiteral("movie") : QStringLiteral("series")});
    }
    m_model.setRows(std::move(rows));
    emit changed();
}

void MyListState::selectFilter(int filter) {
    if (filter < all || filter > watched || m_gone) return;
    m_filter = filter;
    // With no key, hero() falls back to the new filter's first entry. The pending timer goes too,
    // or it could bring back a card from the old filter.
    m_hero.clear();
    m_focusTimer.reset();
    rebuild();
}

// The hero follows the focus only after kHeroDelayMs. A new focus replaces the waiting timer, so
// running along the cards does not rebuild for each one.
void MyListState::focusEntry(const QString &key) {
    if (m_gone) return;
    const std::shared_ptr<bool> alive = m_alive;
    m_focusTimer = Clock::get().singleShot(kHeroDelayMs, [this, alive, key] {
        if (!*alive || m_gone || m_hero == key) return;
        m_hero = key;
        rebuild();
    }, this);
}

void MyListState::open(QQuickItem *context, const QString &key) {
    for (const MyListEntry &e : m_entries) {
        if (e.key != key) continue;
        if (e.movie) runDetached(runOpenMovie(context, *e.movie), QStringLiteral("mylist"));
        else if (e.series) runDetached(runOpenSeries(context, *e.series), QStringLiteral("mylist"));
        return;
    }
}

bool MyListState::pageKey(QQuickItem *grid, int key, bool autoRepeat) {
    if (!grid || !grid->window()) return false;
    // pageKeyStep reads a key event, so one is made from the view's values. A step of 0 means the
    // key does not page, and false leaves it to others.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    const int step = pageKeyStep(&event);
    if (step == 0) return false;
    bool inside = false;
    // Climbs from the focused item through its parents; the key counts only when the grid or
    // something inside it has the focus.
    for (QQuickItem *i = grid->window()->activeFocusItem(); i && !inside; i = i->parentItem()) inside = i == grid;
    if (!inside) return false;
    runDetached(pageFocus(grid, step > 0), QStringLiteral("mylist"));
    return true;
}

void MyListState::dispose() {
    // The object lives on until its route is destroyed, so m_gone turns later calls into no-ops,
    // while the cleared flag stops a walk or timer already under way.
    m_gone = true;
    *m_alive = false;
    m_focusTimer.reset();
}

// Points into m_entries, so it is valid only until the next rebuild(). A key that has left the
// list falls back to the first entry, and an empty list gives null.
const MyListEntry *MyListState::hero() const {
    for (const MyListEntry &e : m_entries)
        if (e.key == m_hero) return &e;
    return m_entries.empty() ? nullptr : &m_entries.front();
}

QString MyListState::kicker() const {
    // Only exactly 1 takes the singular text; 0 uses the counted one.
    const QString n = m_count == 1 ? ::tr(QStringLiteral("title_count_1"))
                                   : ::tr(QStringLiteral("titles_count"), {{QStringLiteral("n"), m_count}});
    return ::tr(QStringLiteral("fl_quno_mylist")) + QStringLiteral(" · ") + n;
}

QString MyListState::heroTitle() const {
    const MyListEntry *h = hero();
    return h ? splitYear(h->title).first : ::tr(QStringLiteral("fl_quno_mylist"));
}

QString MyListState::heroYear() const {
    const MyListEntry *h = hero();
    return h ? splitYear(h->title).second : QString();
}

QString MyListState::heroKind() const {
    const MyListEntry *h = hero();
    if (!h) return {};
    return ::tr(h->isMovie ? QStringLiteral("movie") : QStringLiteral("fl_series_one"));
}

QString MyListState::heroRating() const {
    const MyListEntry *h = hero();
    return h ? h->rating : QString();
}

QString MyListState::heroPlot() const {
    const MyListEntry *h = hero();
    return h ? h->plot : QString();
}

QString MyListState::heroPicture() const {
    const MyListEntry *h = hero();
    if (!h) return {};
    // movieEntry sets no backdrop, so a movie shows its poster, as does a series without one.
    return h->backdrop.isEmpty() ? h->poster : h->backdrop;
}

QString MyListState::emptyTitle() const {
    // The other three filters share one text, because each of them lists favourites.
    return ::tr(m_filter == watched ? QStringLiteral("fl_quno_watched_empty") : QStringLiteral("fl_quno_mylist_empty"));
}

QString MyListState::emptyText() const {
    return ::tr(m_filter == watched ? QStringLiteral("fl_quno_watched_empty_text")
                                    : QStringLiteral("fl_quno_mylist_empty_text"));
}
