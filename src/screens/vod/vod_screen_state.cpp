/*
 * Drives one movie or series grid: from the session's catalogue, preferences and adult lock it
 * works out the chips, the posters under the chosen chip and the preview panel. A change of chip,
 * query, filter, order or kind sets its field and then goes through rebuild(), which refills both
 * models and emits the signals. Sorting or searching a large list runs in a detached coroutine
 * that stores its result and calls rebuild() again, which then finds it. Code resumed after a wait
 * checks that the object still lives before it touches a member.
 */
#include "screens/vod/vod_screen_state.h"

#include "base/tasks.h"
#include "live/live_build.h"
#include "provider/adult_filter.h"
#include "provider/list_sync.h"
#include "provider/related_titles.h"
#include "provider/xtream_client.h"
#include "ui/kit/content_labels.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/pin_pad.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/navigation.h"

#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace {
const QString kRecent = QStringLiteral("#recent");
const QString kFav = QStringLiteral("#fav");
const QString kSearch = QStringLiteral("#search");

bool special(const QString &key) { return key == kRecent || key == kFav || key == kSearch; }

// A set has no fixed iteration order, so the ids are sorted to give equal sets the same text in
// the memo keys. They sort as text: {7, 12} becomes "12,7".
QString joinedSorted(const QSet<QString> &ids) {
    QStringList list(ids.begin(), ids.end());
    list.sort();
    return list.join(u',');
}

DialogRequest sortRequest(CatalogOrder current) {
    DialogRequest r;
    r.name = QStringLiteral("sort");
    r.source = QUrl(QStringLiteral("qrc:/Quno/Screens/Vod/VodSortDialog.qml"));
    r.width = 720;
    QVariantList rows;
    const std::pair<CatalogOrder, const char *> labels[] = {
        {CatalogOrder::newest, "fl_sort_newest"},
        {CatalogOrder::oldest, "fl_sort_oldest"},
        {CatalogOrder::alphabetical, "fl_sort_az"}};
    for (const auto &[o, key] : labels) {
        QVariantMap row;
        row.insert(QStringLiteral("name"), o.name());
        row.insert(QStringLiteral("label"), ::tr(QString::fromLatin1(key)));
        row.insert(QStringLiteral("selected"), o == current);
        rows.append(row);
    }
    r.properties.insert(QStringLiteral("title"), ::tr(QStringLiteral("fl_sort_title")));
    r.properties.insert(QStringLiteral("rows"), rows);
    return r;
}
} // namespace

VodScreenState::VodScreenState(QObject *parent) : SessionView(parent), m_chips(this), m_posters(this) {
    VodPosterMarks marks;
    marks.progress = [this](const VodEntry &e) -> std::optional<double> {
        AppSession *s = session();
        if (!s) return std::nullopt;
        const auto h = movies() ? s->prefs().findHistory(QStringLiteral("movie"), e.id) : s->prefs().findSeries(e.id);
        if (!h || h->durMs <= 0) return std::nullopt;
        return h->progress();
    };
    marks.bookmarked = [this](const VodEntry &e) {
        AppSession *s = session();
        return s && s->prefs().isFavorite(m_kind, e.id);
    };
    m_posters.setMarks(std::move(marks));
}

VodScreenState::~VodScreenState() { dispose(); }

// Any text but "series" means movies. Dropping the chosen chip lets rebuild() pick a starting chip
// among the new kind's own categories.
void VodScreenState::setKind(const QString &kind) {
    const QString k = kind == u"series" ? QStringLiteral("series") : QStringLiteral("movie");
    if (k == m_kind) return;
    m_kind = k;
    m_catKey.reset();
    rebuild();
}

void VodScreenState::setPhone(bool on) {
    if (on == m_phone) return;
    m_phone = on;
    rebuild();
}

bool VodScreenState::tv() const { return session() && session()->platform().isTv; }

bool VodScreenState::hasCatalog() const { return session() && session()->catalog(); }

CatalogOrder VodScreenState::order() const {
    return session() ? session()->prefs().catalogOrder(m_kind) : CatalogOrder(CatalogOrder::newest);
}

const std::vector<Category> *VodScreenState::categories() const {
    if (!session() || !session()->catalog()) return nullptr;
    const CategoryList &c = movies() ? session()->catalog()->vodCats() : session()->catalog()->seriesCats();
    return c ? c.get() : nullptr;
}

// The fixed parts come to 252, so the count is (width - 252) / 224 rounded down, then held between
// 2 and 10. A width of 1920 gives 1668 / 224, so 7 columns; 600 gives 1, raised to 2.
int VodScreenState::columnsFor(double width) {
    const int n = int(std::floor((width - 180 - 96 + 24) / 224));
    return std::clamp(n, 2, 10);
}

// ---- the ordered entries ----

VodOrderedPtr VodScreenState::all(const Catalog &catalog) {
    const VodOrderKey key = vodOrderKey(catalog, m_kind, order());
    if (VodOrderedPtr r = vodOrderedFor(m_kind); r && r->key == key) return r;
    // 2000 items are still sorted at once. From 2001 on, the null result means not ready yet:
    // orderLater() stores the record and rebuilds, and the next call finds it.
    if (vodItemCount(key) > kVodSliceAbove) {
        runDetached(orderLater(key), QStringLiteral("grid order"));
        return nullptr;
    }
    VodOrderedPtr r = orderVodNow(key);
    storeVodOrdered(m_kind, r);
    return r;
}

// m_ordering names the one ordering that is wanted. The same key asked again returns at once, so
// repeated rebuilds start the work only once; another key takes its place, which turns the older
// run's goOn false. The key is a copy because it must outlive the caller's across the wait.
QCoro::Task<> VodScreenState::orderLater(VodOrderKey key) {
    if (m_ordering && *m_ordering == key) co_return;
    m_ordering = key;
    const QPointer<VodScreenState> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    std::function<bool()> goOn = [self, alive, key] {
        return self && *alive && self->m_ordering && *self->m_ordering == key;
    };
    VodOrderedPtr record = co_await orderVodInBackground(key, goOn);
    if (!record || !goOn()) co_return;
    storeVodOrdered(key.kind, record);
    // Cleared before rebuild(), which would otherwise still report the grid as loading. The record
    // is stored by then, so all() returns it instead of starting over.
    m_ordering.reset();
    rebuild();
    emit orderingDone();
}

// Works like orderLater(), with m_searching as the wanted request. The result goes to the search
// memo, not to the models: the closing rebuild() reaches itemsOf() with the same key and reads it
// there.
QCoro::Task<> VodScreenState::searchLater(SearchMemoKey memoKey, VodSearch search) {
    if (m_searching && *m_searching == memoKey) co_return;
    m_searching = memoKey;
    const QPointer<VodScreenState> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    std::function<bool()> goOn = [self, alive, memoKey] {
        return self && *alive && self->m_searching && *self->m_searching == memoKey;
    };
    const VodOrderedPtr record = search.record;
    if (!search.texts) {
        QCoro::Task<std::shared_ptr<const VodSearchTexts>> folding = vodSearchTextsInBackground(record, goOn);
        std::shared_ptr<const VodSearchTexts> texts = co_await std::move(folding);
        if (!texts || !goOn()) co_return;
        record->searchTexts = texts;
        search.texts = texts;
    }
    QCoro::Task<std::optional<VodEntries>> matching = vodSearchInBackground(std::move(search), goOn);
    std::optional<VodEntries> found = co_await std::move(matching);
    if (!found || !goOn()) co_return;
    m_searchMemoKey = memoKey;
    m_searchMemo = std::move(*found);
    m_searching.reset();
    rebuild();
}

// ---- the chip's entries ----

std::vector<Category> VodScreenState::visibleCats() const {
    std::vector<Category> out;
    const auto *cats = categories();
    if (!cats) return out;
    const QStringList hidden = session()->prefs().hiddenCategories(m_kind);
    for (const Category &c : *cats)
        if (!hidden.contains(c.id)) out.push_back(c);
    return out;
}

// Categories whose titles the recent, favourite and search chips leave out: hidden ones in any
// case, those with an adult name until the session is unlocked. Without a category list only the
// hidden ones are known.
QSet<QString> VodScreenState::blocked() const {
    QSet<QString> out;
    if (!session()) return out;
    for (const QString &id : session()->prefs().hiddenCategories(m_kind)) out.insert(id);
    if (!session()->adultUnlocked())
        if (const auto *cats = categories())
            for (const Category &c : *cats)
                if (isAdultName(c.name)) out.insert(c.id);
    return out;
}

// Titles in history order, an episode standing for its series. Episodes of series 5, 9 and 5 again
// give the posters 5 and 9: an id leads to the same entry each time, so comparing pointers is
// enough to drop repeats.
VodEntries VodScreenState::recentOf(const QSet<QString> &blocked) const {
    if (!m_record || !session()) return {};
    QStringList ids;
    for (const WatchEntry &h : session()->prefs().history()) {
        if (movies() && h.kind == u"movie") ids.append(h.id);
        else if (!movies() && h.kind == u"episode") ids.append(h.seriesId);
    }
    auto &memo = const_cast<ListMemo &>(m_recentMemo);
    const QString blockedText = joinedSorted(blocked);
    if (memo.record == m_record.get() && memo.ids == ids && memo.blocked == blockedText) return memo.result;
    VodEntries out;
    for (const QString &id : ids) {
        const auto at = m_record->places.find(id, m_record->allPtrs);
        if (!at) continue;
        const VodEntry *e = m_record->allPtrs[size_t(*at)];
        if (blocked.contains(e->categoryId)) continue;
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    }
    memo = ListMemo{m_record.get(), ids, blockedText, out};
    return out;
}

// What a chip holds before the filter. A category asked for by its own id is not checked against
// `blocked` here; rebuild() empties adult ones while the lock holds.
VodEntries VodScreenState::itemsOf(const QString &key, const QSet<QString> &blocked) {
    if (!m_record) return {};
    if (key == kRecent) return recentOf(blocked);
    if (key == kFav) {
        const QStringList favs = session()->prefs().favorites(m_kind);
        const QString blockedText = joinedSorted(blocked);
        if (m_favMemo.record == m_record.get() && m_favMemo.ids == favs && m_favMemo.blocked == blockedText)
            return m_favMemo.result;
        // In the order of all entries.
        std::vector<qsizetype> places;
        for (const QString &id : favs) {
            if (const auto at = m_record->places.find(id, m_record->allPtrs)) places.push_back(*at);
        }
        // Sorting also puts repeats side by side, which unique() needs: places 8, 3, 8 end as 3,
        // 8.
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        VodEntries out;
        for (qsizetype p : places) {
            const VodEntry *e = m_record->allPtrs[size_t(p)];
            if (!blocked.contains(e->categoryId)) out.push_back(e);
        }
        m_favMemo = ListMemo{m_record.get(), favs, blockedText, out};
        return out;
    }
    if (key == kSearch) {
        const QString folded = foldText(m_query);
        if (folded.isEmpty()) return {};
        // m_creditsGen is in the key because the same query can match more titles once its people
        // credits arrive.
        const SearchMemoKey memoKey{folded, m_record.get(), joinedSorted(blocked), m_creditsGen};
        if (m_searchMemoKey && *m_searchMemoKey == memoKey) return m_searchMemo;
        VodSearch search(m_record, m_record->searchTexts, folded, blocked, m_credits, m_kind);
        if (qsizetype(m_record->allPtrs.size()) > kVodSliceAbove) {
            // The empty list stands in until searchLater() has filled the memo and rebuilt; the
            // lookup above then hits.
            runDetached(searchLater(memoKey, std::move(search)), QStringLiteral("grid search"));
            return {};
        }
        if (!search.texts) search.texts = m_record->searchTexts = vodSearchTextsNow(*m_record);
        m_searchMemoKey = memoKey;
        m_searchMemo = vodSearchNow(search);
        return m_searchMemo;
    }
    return m_record->byCategory.value(key);
}

// Recent wins when it has something to show, else the first visible category without an adult
// name. Recent is also the fallback, so there is a valid key even with no categories.
QString VodScreenState::initialKey(const QSet<QString> &blocked) {
    if (!recentOf(blocked).empty()) return kRecent;
    for (const Category &c : m_cats)
        if (!isAdultName(c.name)) return c.id;
    return kRecent;
}

QString VodScreenState::labelOf(const QString &key, const std::vector<Category> &cats) const {
    if (key == kRecent) return ::tr(QStringLiteral("recent"));
    if (key == kFav) return ::tr(QStringLiteral("favourites"));
    if (key == kSearch) return ::tr(QStringLiteral("results_for"), {{QStringLiteral("q"), m_query}});
    for (const Category &c : cats)
        if (c.id == key) return c.name;
    return {};
}

// On a phone the shown category leads the row: with A, B, C and B shown, the chips are B, Recent,
// Favourites, A, C. `selected` points into `cats` and is compared by address below, so both loops
// must go over that vector by reference.
std::vector<VodChip> VodScreenState::chipsOf(const std::vector<Category> &cats) const {
    std::vector<VodChip> out;
    const auto category = [](const Category &c) {
        const bool adult = isAdultName(c.name);
        return VodChip{c.id, c.name, adult ? QStringLiteral("lock") : QString(), adult};
    };
    const Category *selected = nullptr;
    if (m_phone)
        for (const Category &c : cats)
            if (c.id == m_shownKey) selected = &c;
    if (selected) out.push_back(VodChip{selected->id, selected->name, QString(), isAdultName(selected->name)});
    out.push_back(VodChip{kRecent, ::tr(QStringLiteral("recent")), QStringLiteral("recent"), false});
    out.push_back(VodChip{kFav, ::tr(QStringLiteral("favourites")), QStringLiteral("bookmark"), false});
    for (const Category &c : cats)
        if (&c != selected) out.push_back(category(c));
    return out;
}

void VodScreenState::rebuild() {
    if (!*m_alive) return;
    AppSession *s = session();
    if (!s || !s->catalog()) {
        // The poster model holds its own reference to the record, so the entries it shows stay
        // valid until it is emptied below.
        m_record.reset();
        m_cats.clear();
        m_shownKey.clear();
        m_chipLabel.clear();
        m_loading = m_failed = false;
        m_posters.setEntries({}, nullptr);
        m_chips.setChips({});
        emit changed();
        emit previewChanged();
        return;
    }
    const Catalog &catalog = *s->catalog();
    // Called for its effect on m_client: preview() uses loaded details only while their client is
    // the current one, so a changed login must be noticed here.
    currentClient();
    m_record = all(catalog);
    const bool partPending = catalog.pending().contains(part());
    // A search over another record would deliver pointers into a list that is no longer shown, so
    // it is given up. A null record gives up any search.
    if (m_searching && m_searching->all != m_record.get()) m_searching.reset();
    m_failed = catalog.failed().contains(part());
    m_cats = visibleCats();
    const QSet<QString> blockedIds = blocked();
    if (!m_catKey) {
        // Recent is shown for the time being but not stored in m_catKey, since that would keep
        // initialKey() from choosing once the entries are there.
        if (ordering() || partPending) {
            m_shownKey = kRecent;
        } else {
            m_catKey = initialKey(blockedIds);
            m_shownKey = *m_catKey;
        }
    } else {
        m_shownKey = *m_catKey;
    }
    VodEntries items = itemsOf(m_shownKey, blockedIds);
    // Tested on each rebuild, so a category chosen while unlocked goes empty again once the lock
    // is back.
    if (!special(m_shownKey) && !s->adultUnlocked() && categories() && isAdultCategory(*categories(), m_shownKey))
        items.clear();
    const QString foldedFilter = foldText(m_filter);
    if (!foldedFilter.isEmpty()) {
        FilterMemoKey key{foldedFilter, items};
        if (!m_filterMemoKey || !(*m_filterMemoKey == key)) {
            VodEntries out;
            for (const VodEntry *e : items)
                if (matchesCatalogText(foldedFilter, e->title, e->cast, e->director)) out.push_back(e);
            m_filterMemo = out;
            m_filterMemoKey = std::move(key);
        }
        items = m_filterMemo;
    }
    // Read after itemsOf(), which may have started a background search just now.
    m_loading = partPending || ordering() || searching();
    m_chipLabel = labelOf(m_shownKey, m_cats);
    m_chips.setChips(chipsOf(m_cats));
    // The entries are bare pointers into the record, so the model gets the record with them to
    // keep them alive.
    m_posters.setEntries(std::move(items), m_record);
    emit changed();
    bumpPreview();
}

// ---- texts ----

QStringList VodScreenState::shownIds() const {
    QStringList out;
    for (const VodEntry *e : shown()) out << e->id;
    return out;
}

QString VodScreenState::countText() const {
    const int n = int(shown().size());
    if (n == 1) return ::tr(QStringLiteral("title_count_1"));
    return ::tr(movies() ? QStringLiteral("titles_count") : QStringLiteral("series_count"),
                {{QStringLiteral("n"), n}});
}

bool VodScreenState::retryBusy() const { return session() && session()->listSync().partBusy(part()); }

QString VodScreenState::failedTitle() const {
    return ::tr(movies() ? QStringLiteral("fl_vod_error") : QStringLiteral("fl_series_list_error"));
}

QString VodScreenState::failedText() const {
    return ::tr(m_retryFailed && !retryBusy() ? QStringLiteral("fl_retry_failed") : QStringLiteral("fl_list_error_text"));
}

// Stays empty while loading, and when the list failed with no filter set, as failedTitle() and
// failedText() cover that case. The no-results text quotes the filter if there is one, else the
// query.
QString VodScreenState::emptyText() const {
    if (!shown().empty() || m_loading) return {};
    if (m_failed && m_filter.isEmpty()) return {};
    if (m_shownKey != kSearch && m_filter.isEmpty()) return ::tr(QStringLiteral("empty_category"));
    return ::tr(QStringLiteral("no_results"), {{QStringLiteral("q"), m_filter.isEmpty() ? m_query : m_filter}});
}

QString VodScreenState::searchHint() const {
    return ::tr(movies() ? QStringLiteral("search_all_movies") : QStringLiteral("search_all_series"));
}

QString VodScreenState::filterHint() const {
    if (m_shownKey == kSearch) return ::tr(QStringLiteral("search_in_results"));
    return ::tr(QStringLiteral("search_in"), {{QStringLiteral("c"), m_chipLabel}});
}

QString VodScreenState::sortLabel() const { return ::tr(order().labelKey()); }

// ---- chips ----

void VodScreenState::focusCategory(const QString &key, bool adult) {
    // Moving to another chip drops the earlier wait, so only a chip that keeps the focus gets
    // selected. An adult chip is not selected by focus alone: it takes selectChip() with `adult`
    // set, which asks for the PIN.
    m_chipDebounce.reset();
    if (adult) return;
    m_pendingChip = key;
    m_chipDebounce = Clock::get().singleShot(kChipDebounceMs, [this, key] { selectChip(key, false); }, this);
}

void VodScreenState::selectChip(const QString &key, bool adult) {
    runDetached(select(key, adult), QStringLiteral("grid chip"));
}

// The key is a copy because the PIN prompt can suspend this after the caller has returned. A
// refused PIN leaves chip, filter and focused poster as they were. Without `adult` nothing
// suspends, so the models are already rebuilt when the call returns.
QCoro::Task<> VodScreenState::select(QString key, bool adult) {
    m_chipDebounce.reset();
    if (m_catKey && *m_catKey == key) co_return;
    if (adult) {
        const QPointer<VodScreenState> self(this);
        const std::shared_ptr<bool> alive = m_alive;
        ParentalLock lock = parentalLockOf(session());
        const bool ok = co_await askParentalPin(lock);
        if (!self || !*alive || !ok) co_return;
    }
    m_catKey = key;
    m_focusedId.reset();
    m_picked = true;
    m_filter.clear();
    emit filterCleared();
    rebuild();
    emit gridTopRequested();
}

// Down pressed before the focused chip's delay has run out selects that chip now and moves on to
// its posters. False means nothing was waiting for this chip, and the key is left to the caller.
bool VodScreenState::downOnChip(const QString &focusedKey) {
    if (!m_chipDebounce || !m_chipDebounce->active() || !m_pendingChip || *m_pendingChip != focusedKey) return false;
    selectChip(*m_pendingChip, false);
    emit focusFirstPosterRequested();
    return true;
}

// ---- search, filter, order, retry ----

void VodScreenState::searchEdited(const QString &text) {
    if (tv()) return;
    m_textDebounce = Clock::get().singleShot(kSearchDebounceMs, [this, text] { runSearch(text); }, this);
}

// The new m_searchGen makes a people lookup still under way drop its answer, and the credits are
// emptied so that the previous query's people do not match here. Blank text leaves the search chip
// for Recent; any other chip stays as it is.
void VodScreenState::runSearch(const QString &text) {
    m_chipDebounce.reset();
    const int gen = ++m_searchGen;
    m_credits = PersonCredits();
    ++m_creditsGen;
    m_textDebounce.reset();
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        m_query = t;
        m_focusedId.reset();
        m_catKey = kSearch;
        m_filter.clear();
        emit filterCleared();
        rebuild();
        runDetached(personSearch(t, gen), QStringLiteral("grid people"));
    } else if (m_catKey == kSearch) {
        m_catKey = kRecent;
        rebuild();
    }
}

QCoro::Task<> VodScreenState::personSearch(QString text, int gen) {
    AppSession *s = session();
    if (!s && !m_peopleSearch) co_return;
    const QPointer<VodScreenState> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    const QString lang = s ? s->prefs().lang() : QStringLiteral("en");
    QCoro::Task<PersonCredits> task = m_peopleSearch ? m_peopleSearch(text, lang) : s->people().search(text, lang);
    PersonCredits credits = co_await std::move(task);
    if (!self || !*alive || gen != m_searchGen || m_query != text) co_return;
    m_credits = std::move(credits);
    ++m_creditsGen;
    rebuild();
}

void VodScreenState::filterEdited(const QString &text) {
    m_textDebounce = Clock::get().singleShot(kFilterDebounceMs, [this, text] {
        m_filter = text;
        rebuild();
    }, this);
}

void VodScreenState::chooseOrder() { runDetached(sortDialog(), QStringLiteral("grid order")); }

QCoro::Task<> VodScreenState::sortDialog() {
    m_chipDebounce.reset();
    const QPointer<VodScreenState> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    const CatalogOrder current = order();
    DialogRequest request = sortRequest(current);
    const QVariant answer = co_await showV2Dialog(std::move(request));
    if (!self || !*alive || answer.typeId() != QMetaType::QString || !session()) co_return;
    const CatalogOrder chosen = CatalogOrder::parse(answer.toString());
    if (chosen == current) co_return;
    // Awaited before rebuild(), because order() reads the preference back, and the changed order
    // is what makes all() miss its cached record.
    co_await session()->prefs().setCatalogOrder(m_kind, chosen);
    if (!self || !*alive) co_return;
    rebuild();
    emit gridTopRequested();
}

void VodScreenState::retry() { runDetached(retryPart(), QStringLiteral("grid retry")); }

QCoro::Task<> VodScreenState::retryPart() {
    AppSession *s = session();
    if (!s) co_return;
    const QPointer<VodScreenState> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    m_retryFailed = false;
    rebuild();
    const bool ok = co_await s->retryCatalogPart(part());
    if (!self || !*alive) co_return;
    m_retryFailed = !ok;
    rebuild();
}

// ---- posters and the preview panel ----

const VodEntry *VodScreenState::focused() const {
    // Looked up by id in the list as shown now, so the focus survives a rebuild that moves the
    // poster and lapses while a filter hides it.
    if (!m_focusedId) return nullptr;
    for (const VodEntry *e : shown())
        if (e->id == *m_focusedId) return e;
    return nullptr;
}

const VodEntry *VodScreenState::shownEntry() const {
    if (const VodEntry *f = focused()) return f;
    return shown().empty() ? nullptr : shown().front();
}

void VodScreenState::focusPoster(int row) {
    if (row < 0 || row >= int(shown().size())) return;
    // The id is kept, not the row, which may mean another title by the time the delay ends.
    const QString id = shown()[size_t(row)]->id;
    m_focusDebounce = Clock::get().singleShot(kFocusDebounceMs, [this, id] {
        if (m_focusedId != id) {
            m_focusedId = id;
            bumpPreview();
        }
        runDetached(loadPreview(id), QStringLiteral("grid preview"));
    }, this);
}

void VodScreenState::openPoster(QQuickItem *context, int row) {
    if (row < 0 || row >= int(shown().size())) return;
    const VodEntry &e = *shown()[size_t(row)];
    if (e.movie) runDetached(openMovie(context, *e.movie), QStringLiteral("grid open"));
    else if (e.series) runDetached(openSeries(context, *e.series), QStringLiteral("grid open"));
}

void VodScreenState::setGridFocused(bool on) {
    if (on == m_gridFocused) return;
    m_gridFocused = on;
    emit gridFocusedChanged();
}

// False leaves Back to the caller. In the grid it returns to the selected chip, and the focus
// timer is dropped so that it cannot set m_focusedId again afterwards.
bool VodScreenState::back() {
    if (!m_gridFocused) return false;
    setGridFocused(false);
    m_focusDebounce.reset();
    if (m_focusedId) {
        m_focusedId.reset();
        bumpPreview();
    }
    emit gridTopRequested();
    emit focusChipRequested(m_shownKey);
    return true;
}

void VodScreenState::bumpPreview() {
    ++m_previewTick;
    emit previewChanged();
    const VodEntry *e = shownEntry();
    // m_previewIds holds ids both loaded and under way. This ends the circle in which
    // loadPreview() calls back here, as its id is in the set by then. A failed load does not call
    // back, so it is not repeated at once.
    if (movies() && e && !m_previewIds.contains(e->id)) {
        const QString id = e->id;
        Clock::get().afterNextFrame([this, id] { runDetached(loadPreview(id), QStringLiteral("grid preview")); }, this);
    }
}

// Hands out the same shared copy until the session is reopened or the server or login changes, so
// comparing pointers tells whether an answer still belongs to the current login. loadPreview()
// holds the copy across its wait.
std::shared_ptr<const XtreamClient> VodScreenState::currentClient() {
    AppSession *s = session();
    if (!s || !s->client()) {
        m_client.reset();
        m_clientKey.clear();
        return nullptr;
    }
    const XtreamClient &c = *s->client();
    const QString key = QString::number(s->openGeneration()) + u'|' + c.base() + u'|' + c.login().username + u'|' +
                        c.login().password;
    if (!m_client || key != m_clientKey) {
        m_client = std::make_shared<const XtreamClient>(c);
        m_clientKey = key;
    }
    return m_client;
}

QCoro::Task<> VodScreenState::loadPreview(QString id) {
    if (!movies() || id.isEmpty()) co_return;
    const std::shared_ptr<const XtreamClient> client = currentClient();
    if (!client) co_return;
    // Details are kept for one client at a time, so a new one starts with an empty cache.
    if (client != m_previewClient) {
        m_previewClient = client;
        m_previews.clear();
        m_previewOrder.clear();
        m_previewIds.clear();
    }
    if (m_previewIds.contains(id)) co_return;
    m_previewIds.insert(id);
    const QPointer<VodScreenState> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    // Stays empty when the load throws; the id is then unmarked below, so a later focus can try
    // again.
    std::optional<MovieInfo> info;
    try {
        QCoro::Task<MovieInfo> task = m_previewLoader ? m_previewLoader(client, id) : MoviePreview::load(client, id);
        info = co_await std::move(task);
    } catch (...) {
    }
    if (!self || !*alive) co_return;
    // A late answer for a former client is dropped without touching the sets, which may already
    // belong to the new one.
    if (currentClient() != client || m_previewClient != client) co_return;
    if (!info) {
        m_previewIds.remove(id);
        co_return;
    }
    // The details loaded first go first, however recently they were shown. Their id leaves
    // m_previewIds too, so they can be loaded again.
    if (int(m_previews.size()) >= kPreviewMax && !m_previewOrder.empty()) {
        const QString oldest = m_previewOrder.front();
        m_previewOrder.pop_front();
        m_previews.remove(oldest);
        m_previewIds.remove(oldest);
    }
    m_previews.insert(id, *info);
    m_previewOrder.push_back(id);
    bumpPreview();
}

QVariantMap VodScreenState::preview() const {
    QVariantMap m;
    const VodEntry *e = shownEntry();
    const QString title = e ? splitYear(e->title).first : m_chipLabel;
    m.insert(QStringLiteral("hasEntry"), e != nullptr);
    m.insert(QStringLiteral("title"), title);
    m.insert(QStringLiteral("bigTitle"), title.size() <= 22);
    m.insert(QStringLiteral("fadeKey"), m_shownKey + u'/' + (e ? e->id : QString()));
    QString kicker = m_chipLabel + QStringLiteral(" · ");
    const VodEntry *f = focused();
    if (f && f == e) {
        const auto &list = shown();
        const auto at = std::find(list.begin(), list.end(), f) - list.begin();
        kicker += QString::number(at + 1) + QStringLiteral(" / ") + QString::number(list.size());
    } else {
        kicker += countText();
    }
    m.insert(QStringLiteral("kicker"), kicker);
    m.insert(QStringLiteral("kickerIcon"), movies() ? QStringLiteral("film") : QStringLiteral("series"));
    m.insert(QStringLiteral("heading"), ::tr(movies() ? QStringLiteral("movies") : QStringLiteral("series")));
    // Without an entry the map ends here and the title is the chip's label, so a reader must test
    // hasEntry before using the fields below.
    if (!e) return m;
    const MovieInfo *info = nullptr;
    // Loaded details count only if they came from the current client. An empty plot or backdrop
    // falls back to the list's own.
    if (movies() && m_previewClient && m_previewClient == m_client) {
        const auto it = m_previews.constFind(e->id);
        if (it != m_previews.cend()) info = &*it;
    }
    m.insert(QStringLiteral("id"), e->id);
    m.insert(QStringLiteral("plot"), info && !info->plot.isEmpty() ? info->plot : e->plot);
    m.insert(QStringLiteral("backdrop"), info && !info->backdrop.isEmpty() ? info->backdrop : e->backdrop);
    m.insert(QStringLiteral("poster"), e->poster);
    m.insert(QStringLiteral("initials"), channelInitials(title));
    m.insert(QStringLiteral("orbit"), ::tr(movies() ? QStringLiteral("movies") : QStringLiteral("series")) +
                                           QStringLiteral("  ✦  ") + title);
    m.insert(QStringLiteral("rating"), ratingText(e->rating));
    QStringList facts;
    const QString year = splitYear(e->title).second;
    if (!year.isEmpty()) facts << year;
    facts << ::tr(movies() ? QStringLiteral("movie") : QStringLiteral("fl_series_one"));
    m.insert(QStringLiteral("facts"), facts);
    return m;
}

// Coroutines hold their own share of m_alive, so the flag can be read even after this object is
// gone. It also covers the time between dispose() and destruction, when a QPointer is still set.
// Clearing m_ordering and m_searching turns their goOn false, which stops the background work.
void VodScreenState::dispose() {
    *m_alive = false;
    m_chipDebounce.reset();
    m_textDebounce.reset();
    m_focusDebounce.reset();
    m_ordering.reset();
    m_searching.reset();
}
