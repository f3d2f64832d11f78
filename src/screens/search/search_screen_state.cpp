/*
 * Turns the submitted query into live, movie and series cards, or into trending cards when the
 * folded query is too short. open and submit store the query, call rebuild for an immediate
 * search, and then ask for person credits, whose arrival calls rebuild again. rebuild gathers the
 * inputs into a Key and reuses the shown, remembered or running result where the keys match;
 * otherwise it starts runSearch, which publishes through applyResult. Two counters drop outdated
 * work after a suspension: m_searchGen guards the credits and m_jobGen guards the search.
 */
#include "screens/search/search_screen_state.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "panel/home_shelf.h"
#include "provider/adult_filter.h"
#include "provider/titles.h"
#include "session/app_session.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/navigation.h"

#include <QPointer>

namespace {
// One shared empty object, because Key compares credits by pointer. Two submits of the same query
// then give equal keys, and the second finds the remembered result.
const std::shared_ptr<const PersonCredits> &noCredits() {
    static const auto none = std::make_shared<const PersonCredits>();
    return none;
}

QString joined(QStringList ids) { return ids.join(u','); }

// The letter before the id keeps the kinds apart in the mixed list: movie 12 becomes "m12" and
// series 12 becomes "s12". openTitle finds the card again by this key.
CardRow movieRow(const VodItem &m) {
    const auto [title, year] = splitYear(m.name);
    return {QStringLiteral("m") + m.streamId, m.icon, title, year, m.rating, {}, QStringLiteral("movie")};
}

CardRow seriesRow(const SeriesItem &s) {
    const auto [title, year] = splitYear(s.name);
    return {QStringLiteral("s") + s.seriesId, s.cover, title, year, s.rating, {}, QStringLiteral("series")};
}

// The item is held by value, since the card list may be replaced while the coroutine is suspended.
// A context that is already gone opens nothing.
QCoro::Task<> runOpenMovie(QPointer<QQuickItem> context, VodItem movie) {
    if (context) co_await openMovie(context, std::move(movie));
}
QCoro::Task<> runOpenSeries(QPointer<QQuickItem> context, SeriesItem series) {
    if (context) co_await openSeries(context, std::move(series));
}
QCoro::Task<> runOpenLive(QPointer<QQuickItem> context, QString key) {
    if (context) co_await openLive(context, std::optional<QString>(std::move(key)));
}
} // namespace

// m_credits must never be null: credits() and the matching dereference it unchecked.
SearchScreenState::SearchScreenState(QObject *parent)
    : SessionView(parent), m_credits(noCredits()), m_liveCards(this), m_titleCards(this) {}

// A suspended search can outlive this object. It holds its own reference to the flag and so can
// learn that the members are gone.
SearchScreenState::~SearchScreenState() { *m_alive = false; }

void SearchScreenState::setTv(bool on) {
    if (m_tv == on) return;
    m_tv = on;
    emit tvChanged();
}

// Measured on the submitted query after folding, so typing alone does not change the mode before
// the debounce ends.
bool SearchScreenState::searchMode() const { return foldText(m_query).size() >= kMinFolded; }

void SearchScreenState::dispose() {
    m_gone = true;
    *m_alive = false;
    // Dropping the timer prevents a late submit, and the new job number makes a suspended search
    // stop at its next check.
    m_debounce.reset();
    ++m_jobGen;
}

void SearchScreenState::open(const QString &query) {
    const QString q = query.trimmed();
    // A blank query leaves the screen as it is, whereas submit accepts one and returns to the
    // trending cards.
    if (q.isEmpty() || m_gone) return;
    m_text = q;
    emit textChanged();
    m_query = q;
    const int g = ++m_searchGen;
    rebuild();
    runDetached(personSearch(q, g), QStringLiteral("search"));
}

void SearchScreenState::edited(const QString &text) {
    if (m_gone) return;
    if (m_text != text) {
        m_text = text;
        emit textChanged();
    }
    // Each edit replaces the pending timer, even when the text is unchanged, so submit runs 650 ms
    // after the last edit, or 1100 ms with tv set. The captured text is that of the last edit.
    m_debounce = Clock::get().singleShot(m_tv ? kTvDebounceMs : kDebounceMs, [this, text] {
        if (!m_gone) submit(text);
    }, this);
}

void SearchScreenState::submit(const QString &text) {
    if (m_gone) return;
    // A direct submit drops the pending timer, which would otherwise submit again shortly after.
    m_debounce.reset();
    const int g = ++m_searchGen;
    const QString q = text.trimmed();
    m_query = q;
    // The credits belong to the query before. Left in place, they would add that person's titles
    // to the new results until the answer arrives.
    m_credits = noCredits();
    rebuild();
    runDetached(personSearch(q, g), QStringLiteral("search"));
}

void SearchScreenState::key(const QString &value) {
    // Works on a copy so that edited sees the difference and emits textChanged. Deleting from an
    // empty text leaves it empty.
    QString t = m_text;
    if (value == u"space") t += u' ';
    else if (value == u"delete") t.chop(1);
    else if (value == u"clear") t.clear();
    else t += value;
    edited(t);
}

QCoro::Task<> SearchScreenState::personSearch(QString text, int generation) {
    QPointer<SearchScreenState> self(this);
    QPointer<AppSession> s = session();
    if (!s) co_return;
    const QString lang = s->prefs().lang();
    QCoro::Task<PersonCredits> asking = s->people().search(text, lang);
    PersonCredits credits = co_await std::move(asking);
    // self is tested first because the other two tests read members. A changed generation means a
    // newer query was submitted, and these credits would match titles for the wrong person.
    if (!self || m_gone || m_searchGen != generation) co_return;
    // Empty credits again change nothing the matching reads.
    if (credits.isEmpty() && m_credits->isEmpty()) co_return;
    // The new pointer makes the next Key differ from the one shown, so this rebuild searches again
    // with the credits included.
    m_credits = std::make_shared<const PersonCredits>(std::move(credits));
    rebuild();
}

// Hidden categories are blocked in any case; those with an adult name join them while the session
// is not unlocked. Without a category list only the hidden ids are returned.
QSet<QString> SearchScreenState::blocked(const std::vector<Category> *categories, const QString &kind) const {
    const AppSession *s = session();
    QSet<QString> out;
    if (!s) return out;
    for (const QString &id : s->prefs().hiddenCategories(kind)) out.insert(id);
    if (!s->adultUnlocked() && categories)
        for (const Category &c : *categories)
            if (isAdultName(c.name)) out.insert(c.id);
    return out;
}

// Collects what a result depends on; a new input to the search belongs here and in Key's
// comparison, or stale results would be reused. The lists are compared by pointer, which is cheap
// and treats a reloaded list as new input. The catalog pointer serves for comparison and is not
// dereferenced through the key.
std::optional<SearchScreenState::Key> SearchScreenState::searchKey() const {
    AppSession *s = session();
    if (!s || !s->catalog() || !searchMode()) return std::nullopt;
    const Catalog &c = *s->catalog();
    Key k;
    k.folded = foldText(m_query);
    k.catalog = &c;
    k.movies = c.vod();
    k.series = c.series();
    k.live = s->liveBuild();
    k.unlocked = s->adultUnlocked();
    k.credits = m_credits;
    k.hiddenLive = joined(s->prefs().hiddenCategories(QStringLiteral("live")));
    k.hiddenMovies = joined(s->prefs().hiddenCategories(QStringLiteral("movie")));
    k.hiddenSeries = joined(s->prefs().hiddenCategories(QStringLiteral("series")));
    return k;
}

void SearchScreenState::rebuild() {
    if (m_gone) return;
    const std::optional<Key> key = searchKey();
    if (!key) {
        // Stops a running search. The shown key must go together with the results: if it stayed,
        // returning to the same query would count as already shown and leave the list empty.
        ++m_jobGen;
        m_searching = false;
        m_runningKey.reset();
        m_shownKey.reset();
        m_results = {};
        AppSession *s = session();
        if (!searchMode() && s && s->catalog()) trending();
        applyCards();
        emit changed();
        return;
    }
    if (m_shownKey && *m_shownKey == *key) {
        // The results stay, but different query texts can fold alike, and the heading shows the
        // query as submitted.
        emit changed();
        return;
    }
    for (const auto &[k, result] : m_memo) {
        if (k == *key) {
            // The remembered result replaces whatever is running, so that search must not publish
            // over it later.
            ++m_jobGen;
            applyResult(*key, result);
            return;
        }
    }
    // The same input is being worked out already: let that search end.
    if (m_searching && m_runningKey && *m_runningKey == *key) {
        emit changed();
        return;
    }
    // Both are set before the start because applyResult clears them, and it may run before
    // runDetached returns.
    m_searching = true;
    m_runningKey = key;
    const int g = ++m_jobGen;
    runDetached(runSearch(*key, g), QStringLiteral("search"));
    // The search may have ended without a pause; otherwise the cards of the
    // input before stay until it does.
    if (m_searching) emit changed();
}

QCoro::Task<> SearchScreenState::runSearch(Key key, int generation) {
    const std::shared_ptr<bool> alive = m_alive;
    // The flag is read before m_jobGen, which no longer exists once the object is destroyed. This
    // test follows each suspension below. An outdated search leaves m_searching alone, as the
    // rebuild that replaced it has set that flag already.
    const auto current = [this, alive, generation] { return *alive && m_jobGen == generation; };
    QPointer<AppSession> s = session();
    if (!s) co_return;
    const std::shared_ptr<Catalog> catalog = s->catalog();
    if (!catalog) co_return;
    ++m_searchesRun;

    QCoro::Task<TitleIndexPtr> movieJob = titleIndexOf(key.movies);
    TitleIndexPtr movieIndex = co_await std::move(movieJob);
    if (!current()) co_return;
    QCoro::Task<TitleIndexPtr> seriesJob = titleIndexOf(key.series);
    TitleIndexPtr seriesIndex = co_await std::move(seriesJob);
    if (!current() || !s) co_return;

    SearchResult result;
    // Live: the walk's groups for this build and blocked set, then the names.
    const QSet<QString> liveBlocked = blocked(catalog->liveCats().get(), QStringLiteral("live"));
    {
        QStringList ids(liveBlocked.begin(), liveBlocked.end());
        // A set has no fixed order, so the ids are sorted as liveIndexOf sorts them: 7 and 3 give
        // "3,7" on both sides. Without this an unchanged set could look different and rebuild the
        // index.
        ids.sort();
        if (!m_liveIndex || m_liveIndex->build != key.live || m_liveIndex->blocked != ids.join(u',')) {
            QCoro::Task<LiveIndexPtr> liveJob = liveIndexOf(key.live, liveBlocked, current);
            LiveIndexPtr index = co_await std::move(liveJob);
            if (!current() || !index) co_return;
            m_liveIndex = index;
        }
        std::vector<int> found;
        // The positions come back in ascending order, so the live results keep the order of the
        // category walk up to the cap.
        m_liveIndex->names.scan(key.folded, 0, m_liveIndex->names.size(), found);
        for (int i : found) {
            if (result.live.size() >= kLiveMax) break;
            result.live.append(m_liveIndex->groups[size_t(i)]);
        }
    }

    const QString person = personNeedle(key.folded);
    QCoro::Task<TextMatchPtr> movieScan = textMatch(movieIndex, key.folded, person, m_movieText, current);
    TextMatchPtr movieText = co_await std::move(movieScan);
    if (!current() || !movieText) co_return;
    // Kept for the next search: when "mat" grows to "matr", textMatch can check just these items
    // instead of the whole list.
    m_movieText = movieText;
    QCoro::Task<TextMatchPtr> seriesScan = textMatch(seriesIndex, key.folded, person, m_seriesText, current);
    TextMatchPtr seriesText = co_await std::move(seriesScan);
    if (!current() || !seriesText || !s) co_return;
    m_seriesText = seriesText;

    if (key.movies && movieIndex) {
        // Positions found through credits are merged with the text matches in list order, so a
        // credited title can stand before a text match.
        const std::vector<int> credited =
            creditMatches(*movieIndex, *key.movies, *key.credits, QStringLiteral("movie"));
        result.movies = takeTitles(*key.movies, movieText->items, credited,
                                   blocked(catalog->vodCats().get(), QStringLiteral("movie")), kTitleMax);
    }
    if (key.series && seriesIndex) {
        const std::vector<int> credited =
            creditMatches(*seriesIndex, *key.series, *key.credits, QStringLiteral("series"));
        result.series = takeTitles(*key.series, seriesText->items, credited,
                                   blocked(catalog->seriesCats().get(), QStringLiteral("series")), kTitleMax);
    }
    // New results enter at the front and the ninth drops the oldest. A hit does not move an entry,
    // so age counts from when it was worked out.
    m_memo.emplace_front(key, result);
    while (int(m_memo.size()) > kMemoSize) m_memo.pop_back();
    applyResult(key, result);
}

void SearchScreenState::applyResult(const Key &key, const SearchResult &result) {
    m_shownKey = key;
    m_runningKey.reset();
    m_results = result;
    m_searching = false;
    // The cards are filled before the signal, since readers of changed such as backdrop look at
    // m_cards.
    applyCards();
    emit changed();
    emit resultsReady();
}

// The caller must have checked the session and the catalog, as both are dereferenced here. While a
// shelf is missing the list stays as it was; ready calls rebuild, which leads back here if the
// query is still short.
void SearchScreenState::trending() {
    AppSession *s = session();
    const Catalog &c = *s->catalog();
    const TmdbFeatured &featured = s->featured();
    const std::shared_ptr<bool> alive = m_alive;
    const QPointer<SearchScreenState> self(this);
    const auto ready = [self, alive] {
        if (self && *alive) self->rebuild();
    };
    // Both shelves are asked for before either is tested, so a missing movie shelf does not delay
    // asking for the series.
    const auto movies = shelfOf(c.vod(), c.vodCats(), featured.movies, kMovieShelfSpec, this, ready);
    const auto series = shelfOf(c.series(), c.seriesCats(), featured.series, kSeriesShelfSpec, this, ready);
    if (!movies || !series) return;
    TrendKey key{c.vod(), c.series(), c.vodCats(), c.seriesCats(), featured.movies, featured.series};
    if (m_trendKey && *m_trendKey == key) return;
    m_trendKey = key;
    const std::vector<VodItem> &m = movies->featured.empty() ? movies->recent : movies->featured;
    const std::vector<SeriesItem> &sr = series->featured.empty() ? series->recent : series->featured;
    // Movies and series alternate until one runs out. Ten of each give 20 cards, cut to 15: eight
    // movies and seven series. Three movies and ten series give 13, ending with seven series.
    const size_t nm = std::min<size_t>(m.size(), kTrendEach), ns = std::min<size_t>(sr.size(), kTrendEach);
    m_trend.clear();
    for (size_t i = 0; i < size_t(kTrendEach) && (i < nm || i < ns); ++i) {
        if (i < nm) m_trend.push_back({movieRow(m[i]), m[i], std::nullopt});
        if (i < ns) m_trend.push_back({seriesRow(sr[i]), std::nullopt, sr[i]});
    }
    if (int(m_trend.size()) > kTrendMax) m_trend.resize(kTrendMax);
}

// m_cards and the rows of m_titleCards are filled together, because the view hands back a row's
// key and openTitle looks it up in m_cards.
void SearchScreenState::applyCards() {
    std::vector<CardRow> live;
    for (const LiveGroupPtr &g : m_results.live)
        live.push_back({g->key, g->icon, g->name, {}, {}, g->first().num, QStringLiteral("live")});
    m_liveCards.setRows(std::move(live));
    if (searchMode()) {
        m_cards.clear();
        for (const VodItem &m : m_results.movies) m_cards.push_back({movieRow(m), m, std::nullopt});
        for (const SeriesItem &sr : m_results.series) m_cards.push_back({seriesRow(sr), std::nullopt, sr});
    } else {
        m_cards = m_trend;
    }
    std::vector<CardRow> rows;
    rows.reserve(m_cards.size());
    for (const TitleCard &c : m_cards) rows.push_back(c.row);
    m_titleCards.setRows(std::move(rows));
}

QString SearchScreenState::kicker() const {
    return ::tr(searchMode() ? QStringLiteral("fl_quno_results") : QStringLiteral("fl_quno_trending"));
}

QString SearchScreenState::heading() const {
    if (searchMode()) return QStringLiteral("\u201C") + m_query + QStringLiteral("\u201D");
    return ::tr(QStringLiteral("fl_quno_what_today"));
}

bool SearchScreenState::loadingLine() const {
    if (!searchMode() || m_results.count() > 0) return false;
    if (m_searching) return true;
    const AppSession *s = session();
    if (!s || !s->catalog()) return false;
    // With no hits yet, a movie or series list still pending may bring some, so the line keeps
    // loading instead of saying that nothing was found.
    const QSet<QString> &pending = s->catalog()->pending();
    return pending.contains(QStringLiteral("vod")) || pending.contains(QStringLiteral("series"));
}

QString SearchScreenState::line() const {
    if (searchMode()) {
        if (loadingLine()) return {};
        const int n = m_results.count();
        if (n == 0) return ::tr(QStringLiteral("no_results"), {{QStringLiteral("q"), m_query}});
        return ::tr(QStringLiteral("fl_quno_results_n"), {{QStringLiteral("n"), n}});
    }
    return ::tr(m_cards.empty() ? QStringLiteral("search_hint") : QStringLiteral("fl_quno_trending_sub"));
}

// In search mode this is the first movie's image, or the first series' image when no movie
// matched.
QString SearchScreenState::backdrop() const { return m_cards.empty() ? QString() : m_cards.front().row.image; }

void SearchScreenState::openTitle(QQuickItem *context, const QString &key) {
    // The key is looked up among the cards held now; one that a newer result has removed opens
    // nothing.
    for (const TitleCard &c : m_cards) {
        if (c.row.key != key) continue;
        if (c.movie) runDetached(runOpenMovie(context, *c.movie), QStringLiteral("search"));
        else if (c.series) runDetached(runOpenSeries(context, *c.series), QStringLiteral("search"));
        return;
    }
}

void SearchScreenState::openChannel(QQuickItem *context, const QString &key) {
    for (const LiveGroupPtr &g : m_results.live)
        if (g->key == key) {
            runDetached(runOpenLive(context, key), QStringLiteral("search"));
            return;
        }
}
