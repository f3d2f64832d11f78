/*
 * Runs the live TV page: it keeps the chosen category, its channel list and the focused row, and
 * tunes one channel at a time through a list of candidate addresses. Lists go through rebuild and
 * build, which read the catalog by way of m_env and fill the models. Tuning goes from play to
 * openCandidate and openFlow; player signals then lead to onStarted, recover, nextCandidate or
 * fail. Opening, stopping and failing raise m_gen, so older timers and coroutines can tell that
 * they are stale. Coroutines that touch the page after a wait check a QPointer and m_gone first.
 */
#include "screens/live/live_screen_state.h"

#include "base/app_log.h"
#include "base/platform_info.h"
#include "base/tasks.h"
#include "player/display_policy.h"
#include "player/playback.h"
#include "player/resolution.h"
#include "player/vod_warm.h"
#include "prefs/app_prefs.h"
#include "provider/adult_filter.h"
#include "provider/content_text.h"
#include "provider/stream_status.h"
#include "provider/titles.h"
#include "screens/live/live_text.h"
#include "ui/kit/date_text.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/dialog_texts.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {
const QString kPlace = QStringLiteral("live");
// These keys share m_catKey with category ids of the catalog. isSpecial tells them apart, so
// syncCatalog does not look for them among the categories.
const QString kRecent = QStringLiteral("#recent");
const QString kFav = QStringLiteral("#fav");
const QString kSearch = QStringLiteral("#search");
// Same text as kPlace but another use: this is the kind handed to the prefs for favourites and
// hidden categories, while kPlace marks log lines and detached tasks.
const QString kLive = QStringLiteral("live");

bool isSpecial(const QString &key) { return key == kRecent || key == kFav || key == kSearch; }


// The first matching pair wins. An empty string stands both for no prefs and for no stored choice.
QString rememberedChoice(const AppPrefs *prefs, const QString &key) {
    if (!prefs) return {};
    for (const auto &[k, v] : prefs->qualityChoices())
        if (k == key) return v;
    return {};
}

// The name becomes the middle of a text key: cycleFit turns zoom into fl_fit_zoom_hint. A fit
// without a case of its own is named original.
QString fitName(VideoFit fit) {
    switch (fit) {
    case VideoFit::Zoom: return QStringLiteral("zoom");
    case VideoFit::Stretch: return QStringLiteral("stretch");
    default: return QStringLiteral("original");
    }
}
} // namespace

// ---------------------------------------------------------------- rows

bool LiveScreenState::rowFavourite(const LiveGroup &group) const {
    // A channel counts as a favourite through the id of its first stream, the same id that
    // toggleFavourite writes. Both must use the same one, or the star would not follow the toggle.
    return m_env.prefs && m_env.prefs->isFavorite(kLive, group.first().streamId);
}

bool LiveScreenState::rowPlaying(const LiveGroup &group) const { return m_group && m_group->key == group.key; }

QVariantList LiveScreenState::rowBlocks(const LiveGroup &group) {
    // A row that is built asks for its guide.
    wantEpg(group);
    return guideBlocks(group);
}

QString LiveScreenState::rowPlaceholder(const LiveGroup &group) const { return guidePlaceholder(group); }

QStringList LiveScreenState::rowUpcoming(const LiveGroup &group) {
    wantEpg(group);
    return upcoming(group);
}

// ---------------------------------------------------------------- construction

LiveScreenState::LiveScreenState(std::optional<QString> groupKey, LiveScreenEnv env, QObject *parent)
    : QObject(parent), m_groupKey(std::move(groupKey)), m_env(std::move(env)) {
    m_model = new LiveChannelModel(this, this);
    m_chipModel = new LiveChipModel(this);
    LiveGuideSource source;
    source.shortEpg = m_env.shortEpg;
    // Holds a copy of the callback rather than this. The guide source is ready when an account can
    // be read at that moment.
    source.ready = [account = m_env.account] { return account && account(); };
    source.clockOffset = m_env.clockOffset;
    m_guide = new LiveGuideCache(std::move(source), this);
    connect(m_guide, &LiveGuideCache::rowTicked, this, &LiveScreenState::tickRows);
    connect(m_guide, &LiveGuideCache::arrived, this, &LiveScreenState::epgArrived);
    m_full = new LiveFullscreen(this, this);
    connect(m_full, &LiveFullscreen::changed, this, &LiveScreenState::changed);
    connect(m_full, &LiveFullscreen::focusKeyNodeRequested, this, &LiveScreenState::focusKeyNodeRequested);
    connect(m_full, &LiveFullscreen::focusSomethingRequested, this, &LiveScreenState::focusSomethingRequested);
    connect(m_full, &LiveFullscreen::closeRequested, this, &LiveScreenState::popRequested);
    connect(m_full, &LiveFullscreen::channelNotFound, this,
            [this] { toast(::tr(QStringLiteral("channel_not_found"))); });
    // A probe given in the environment is kept. Setting one here lets the flows below await
    // m_env.online without testing it for null.
    if (!m_env.online) m_env.online = [] { return PlatformInfo::online(); };
    m_tunedAtMs = Clock::get().nowMs();
    m_keeper = new StreamKeeper(kPlace, m_env.log, this);
    connect(m_keeper, &StreamKeeper::videoOutputChanged, this, [this] { emit changed(); });
    connect(m_keeper, &StreamKeeper::started, this, &LiveScreenState::onStarted);
    connect(m_keeper, &StreamKeeper::error, this, &LiveScreenState::onError);
    connect(m_keeper, &StreamKeeper::healing, this, &LiveScreenState::onHealing);
    connect(m_keeper, &StreamKeeper::unsupportedVideo, this, [this] {
        toast(::tr(QStringLiteral("fl_video_unsupported")), ::tr(QStringLiteral("fl_video_unsupported_hint")));
    });
    // The header text depends on m_list, so it has to follow each change. The reverse does not
    // hold: focusChanged emits headerChanged alone, which spares the other bindings.
    connect(this, &LiveScreenState::changed, this, &LiveScreenState::headerChanged);
}

// Popping the route has usually run dispose already; m_gone turns this second call into nothing.
LiveScreenState::~LiveScreenState() { dispose(); }

void LiveScreenState::log(const QString &text) {
    if (m_env.log) m_env.log->add(AppLogKind::Player, text, std::nullopt, kPlace);
}

void LiveScreenState::toast(const QString &title, const QString &text) {
    if (!m_gone) emit toastRequested(title, text);
}

// Runs fn after the next frame. Both tests are needed: the object may be destroyed by then, or it
// may be disposed but still alive because its route is.
void LiveScreenState::later(std::function<void()> fn) {
    QPointer<LiveScreenState> self(this);
    Clock::get().afterNextFrame([self, fn] {
        if (self && !self->m_gone) fn();
    }, this);
}

// Takes effect once, and not after dispose. The list is built at once so that the first frame has
// content; the player and the first channel follow in later frames.
void LiveScreenState::setUp() {
    if (m_setUp || m_gone) return;
    m_setUp = true;
    m_videoScreen.emplace();
    VodWarm::drop();
    if (m_env.followApplication) {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                // Both states stop the stream. Active resumes only after such a pause, so going to
                // Inactive and back leaves the channel running.
                if (s == Qt::ApplicationSuspended || s == Qt::ApplicationHidden) appPaused();
                else if (s == Qt::ApplicationActive && m_paused) appResumed();
            });
        }
    }
    build();
    emit changed();
    // The player after the first frame and the initial channel after the
    // next, each in a turn of the loop of its own: making the engine waits on
    // its threads, and none of it may hold the page's first frame.
    later([this] {
        makePlayer();
        later([this] { playInitial(); });
    });
}

void LiveScreenState::makePlayer() {
    const VideoMode mode = m_env.prefs ? m_env.prefs->videoMode() : VideoMode::Auto;
    m_keeper->make(mode, true);
    m_p = m_keeper->player();
    m_fit = StreamKeeper::startFit(m_env.prefs ? m_env.prefs->videoFit() : VideoFit::Original, m_keeper->kind());

    PlayerStream *s = m_p->stream();
    // These connections are kept in m_subs so that dispose can cut them before it disposes of the
    // keeper, and no late stream signal reaches a closing page.
    m_subs << connect(s, &PlayerStream::tracks, this, [this](const Tracks &) { emitChanged(); });
    m_subs << connect(s, &PlayerStream::track, this, [this](const Track &) { emitChanged(); });
    m_subs << connect(s, &PlayerStream::completed, this, &LiveScreenState::onCompleted);
    m_subs << connect(s, &PlayerStream::buffering, this, &LiveScreenState::onBuffering);
    emit changed();
}

// Without a group key the first row is played, unless a channel was already tuned in the frames
// before. With a key the categories are searched in their order and the first one holding the
// channel is opened; if none holds it, nothing plays.
void LiveScreenState::playInitial() {
    // The initial channel.
    if (!m_groupKey) {
        if (!m_list.isEmpty() && !m_group) play(m_list.first());
        return;
    }
    const LiveBuildPtr b = m_env.build ? m_env.build() : nullptr;
    if (!b) return;
    for (const QString &cat : b->categoryOrder) {
        for (const LiveGroupPtr &g : b->byCategory.value(cat)) {
            if (g->key != *m_groupKey) continue;
            m_catKey = cat;
            m_catChosen = true;
            // m_list must show the new category before focusRow looks the channel up in the next
            // frame, or the focus would land on the chip instead.
            rebuild();
            play(g);
            later([this, g] { focusRow(g); });
            return;
        }
    }
}

// Shuts the page down once. m_gone is set first so that callbacks set off by the steps below
// return early, and the new m_gen makes waiting coroutines stale. The stream's signals are cut and
// the timers dropped before the keeper is disposed of, so nothing can start another try.
void LiveScreenState::dispose() {
    if (m_gone) return;
    m_gone = true;
    ++m_gen;
    if (m_full->fullscreen()) runDetached(setFullscreenPolicy(this, false, m_env.tv), kPlace);
    m_videoScreen.reset();
    // Runs on a copy of the callback and without this as context, so the notice is still delivered
    // if the state is destroyed before the next frame. A page that was never set up sends none.
    if (m_env.notify && m_setUp) {
        auto notify = m_env.notify;
        Clock::get().afterNextFrame([notify] { notify(); });
    }
    if (auto *app = QCoreApplication::instance()) disconnect(app, nullptr, this, nullptr);
    for (const auto &c : m_subs) disconnect(c);
    m_subs.clear();
    m_searchDebounce.reset();
    m_heroDebounce.reset();
    m_catFocusDebounce.reset();
    m_previewDebounce.reset();
    m_full->stop();
    m_guide->stop();
    m_openTimer.reset();
    m_slowTimer.reset();
    m_stableTimer.reset();
    m_capTimer.reset();
    m_stallTimer.reset();
    m_errorGrace.reset();
    m_netPoll.reset();
    m_retry.cancel();
    m_keeper->dispose();
    m_p.reset();
}

// ---------------------------------------------------------------- lifecycle

void LiveScreenState::stopTimers() {
    // Drops the timers of the current try. The cap and the error grace stay; on resuming, reopen
    // replaces the first and openCandidate clears the second.
    m_openTimer.reset();
    m_slowTimer.reset();
    m_stableTimer.reset();
    m_stallTimer.reset();
}

// Before makePlayer has run there is no player and nothing to stop.
void LiveScreenState::stopPlayer() {
    if (m_p) runDetached(m_keeper->stop(), kPlace);
}

// The raised m_gen ends an open that is still under way. The group, the candidates and the index
// are kept, so appResumed can open the same address again.
void LiveScreenState::appPaused() {
    if (m_gone) return;
    m_paused = true;
    m_netPoll.reset();
    m_retry.cancel();
    m_sawPicture = m_playing = false;
    ++m_gen;
    stopTimers();
    stopPlayer();
}

void LiveScreenState::appResumed() {
    if (m_gone) return;
    m_paused = false;
    // Under another page the channel stays stopped and coverPopped brings it back. In the opposite
    // order openCandidate refuses while m_paused is set, and this call does the opening.
    if (!m_covered) resumeChannel();
}

// Does what appPaused does and also drops a pending zap, which would otherwise tune a channel
// behind the covering page. m_covered and m_paused are separate flags, and either one keeps
// openCandidate from running.
void LiveScreenState::coverPushed() {
    if (m_gone) return;
    m_covered = true;
    cancelZap();
    m_netPoll.reset();
    m_retry.cancel();
    ++m_gen;
    stopTimers();
    stopPlayer();
    m_sawPicture = m_playing = false;
    emit changed();
}

void LiveScreenState::coverPopped() {
    if (m_gone) return;
    m_covered = false;
    resumeChannel();
}

// ---------------------------------------------------------------- building

void LiveScreenState::rebuild() {
    if (m_gone) return;
    build();
    emit changed();
}

// The order matters. syncCatalog may clear the category or swap the playing group, so the category
// is settled after it; the list follows from the category, and infoGroup needs the list to say
// whose guide is wanted.
void LiveScreenState::build() {
    const auto catalog = m_env.catalog ? m_env.catalog() : nullptr;
    m_hasCatalog = bool(catalog);
    // Without a catalog only the list is emptied. The category, the playing group and the chips
    // stay as they were until a catalog is back.
    if (!catalog) {
        m_list.clear();
        m_model->setList({}, QString());
        return;
    }
    syncCatalog(m_env.build ? m_env.build() : nullptr);
    if (!m_catKey) m_catKey = initialCat();
    m_list = channels(*m_catKey);
    m_title = catTitle();
    const LiveGroupPtr info = infoGroup();
    m_guide->setFocused(info ? std::optional<QString>(info->best().streamId) : std::nullopt);
    if (info) wantEpg(*info);
    m_shownCat = m_catKey;
    // The moment the guide grid is drawn for. ruler and guideBlocks both read it, so the ticks,
    // the blocks and the now line share one starting slot.
    m_builtAtMs = Clock::get().nowMs();
    m_model->setList(m_list, *m_catKey);
    QVariantList chipList = chips();
    // build also runs for a newly focused row or an arrived guide, which rarely touch the chips,
    // so their model is set only when the content differs.
    if (chipList != m_chips) {
        m_chips = std::move(chipList);
        m_chipModel->setChips(m_chips);
        emit chipsChanged();
    }
}

// The name comes from cats, which leaves hidden categories out, so the title of a hidden category
// is empty.
QString LiveScreenState::catTitle() const {
    const QString key = m_catKey.value_or(QString());
    if (key == kRecent) return ::tr(QStringLiteral("recent"));
    if (key == kFav) return ::tr(QStringLiteral("favourites"));
    if (key == kSearch) return ::tr(QStringLiteral("results_for"), {{"q", m_query}});
    for (const Category &c : cats())
        if (c.id == key) return c.name;
    return {};
}

// The channel that the page describes and that watchLive and toggleFavourite act on. The focused
// group comes first, then the playing channel if the list has it, then the first row; with an
// empty list the playing channel is used after all, and the result can be null.
LiveGroupPtr LiveScreenState::infoGroup() const {
    if (m_focusedGroup) return m_focusedGroup;
    if (m_group) {
        for (const LiveGroupPtr &g : m_list)
            if (g->key == m_group->key) return g;
    }
    if (!m_list.isEmpty()) return m_list.first();
    return m_group;
}

// Carries the page over to a new build of the catalog. Builds are compared by pointer, so a
// rebuild with the same one costs nothing here, and the first build has no earlier state to carry
// over.
void LiveScreenState::syncCatalog(const LiveBuildPtr &b) {
    if (b == m_seenBuild) return;
    const bool first = !m_seenBuild;
    m_seenBuild = b;
    if (first || !b) return;
    // These timers hold groups or a category key from the old build, and firing later they would
    // bring those back.
    m_previewDebounce.reset();
    m_heroDebounce.reset();
    m_catFocusDebounce.reset();
    cancelZap();
    if (m_catKey && !isSpecial(*m_catKey)) {
        const auto catalog = m_env.catalog ? m_env.catalog() : nullptr;
        bool present = false;
        if (catalog && catalog->liveCats())
            for (const Category &c : *catalog->liveCats())
                if (c.id == *m_catKey) present = true;
        // With no key, build falls back to initialCat. The search runs over the catalog's own
        // list, so a hidden category still counts as present.
        if (!present) m_catKey.reset();
    }
    // Looked up by stream id in the new build. The result is null when the stream is gone, and
    // infoGroup then moves on to its next choice.
    if (m_focusedGroup) m_focusedGroup = b->byStreamId.value(m_focusedGroup->first().streamId);
    if (m_group) {
        // The playing stream decides where the page belongs, not the old group. If a channel had
        // streams 4 and 9 and 9 is playing, the group that now holds 9 becomes m_group, even if 4
        // has gone elsewhere. Playback is not interrupted.
        const QString id = m_variant ? m_variant->stream.streamId : m_group->first().streamId;
        if (const LiveGroupPtr g = b->byStreamId.value(id)) {
            m_group = g;
            m_variant.reset();
            for (const LiveVariantPtr &v : b->setOf(*g).variants)
                if (v->stream.streamId == id) {
                    m_variant = v;
                    break;
                }
            return;
        }
        // The channel that played is gone.
        const int g = ++m_gen;
        m_netPoll.reset();
        m_openTimer.reset();
        m_slowTimer.reset();
        m_stableTimer.reset();
        m_stallTimer.reset();
        m_errorGrace.reset();
        m_capTimer.reset();
        m_retry.cancel();
        m_group.reset();
        m_variant.reset();
        m_candidates.clear();
        m_candidateVariants.clear();
        m_buffering = m_transportReopen = m_streak = m_failed = m_error = m_playing = m_sawPicture = false;
        // The stop waits a frame, and is skipped if another channel has been tuned by then, since
        // that sets m_group and play's open raises m_gen.
        later([this, g] {
            if (m_gen == g && !m_group) stopPlayer();
        });
    }
}

std::vector<Category> LiveScreenState::cats() const {
    std::vector<Category> out;
    const auto catalog = m_env.catalog ? m_env.catalog() : nullptr;
    if (!catalog || !catalog->liveCats()) return out;
    const QStringList hidden = m_env.prefs ? m_env.prefs->hiddenCategories(kLive) : QStringList();
    for (const Category &c : *catalog->liveCats())
        if (!hidden.contains(c.id)) out.push_back(c);
    return out;
}

// Recents are used if at least one of them still resolves to an allowed channel. Next comes the
// first visible category that is not adult by name and has channels. When neither exists the key
// is Recents again, with an empty list.
QString LiveScreenState::initialCat() const {
    if (!channels(kRecent).isEmpty()) return kRecent;
    const LiveBuildPtr b = m_env.build ? m_env.build() : nullptr;
    if (b) {
        for (const Category &c : cats())
            if (!isAdultName(c.name) && !b->byCategory.value(c.id).isEmpty()) return c.id;
    }
    return kRecent;
}

// Fixes the list at the first call. Until then channels reads the prefs afresh each time it is
// asked for Recents.
QStringList LiveScreenState::recentIds() {
    if (!m_recentIds) m_recentIds = m_env.prefs ? m_env.prefs->recentsLive() : QStringList();
    return *m_recentIds;
}

// Keeps the order of the ids and drops those that are unknown or filtered out. Two ids may be
// streams of one channel, so groups already taken are skipped: ids 7, 3 and 8, with 7 and 8 in one
// group, give two rows, the group of 7 first.
QList<LiveGroupPtr> LiveScreenState::byIds(const QStringList &ids, const LiveBuild &build,
                                           const std::function<bool(const LiveGroup &)> &filter) {
    QList<LiveGroupPtr> out;
    QSet<const LiveGroup *> taken;
    for (const QString &id : ids) {
        const LiveGroupPtr g = build.byStreamId.value(id);
        if (!g || taken.contains(g.get()) || !filter(*g)) continue;
        taken.insert(g.get());
        out << g;
    }
    return out;
}

// Judged by the category of the group's first stream. Without a category list there is nothing to
// judge by and the channel is let through.
bool LiveScreenState::allowed(const LiveGroup &group) const {
    if (m_env.adultUnlocked && m_env.adultUnlocked()) return true;
    const auto catalog = m_env.catalog ? m_env.catalog() : nullptr;
    if (!catalog || !catalog->liveCats()) return true;
    return !isAdultCategory(*catalog->liveCats(), group.first().categoryId);
}

// Recents, favourites and search mix channels of several categories, so each channel passes
// through allowed. A category's own list is returned as built; the PIN question for an adult chip
// belongs to selectCatTask.
QList<LiveGroupPtr> LiveScreenState::channels(const QString &key) const {
    const LiveBuildPtr b = m_env.build ? m_env.build() : nullptr;
    if (!b) return {};
    const auto filter = [this](const LiveGroup &g) { return allowed(g); };
    if (key == kRecent) {
        QStringList ids = m_recentIds ? *m_recentIds : (m_env.prefs ? m_env.prefs->recentsLive() : QStringList());
        ids += m_visitRecent;
        return byIds(ids, *b, filter);
    }
    if (key == kFav) return byIds(m_env.prefs ? m_env.prefs->favorites(kLive) : QStringList(), *b, filter);
    if (key == kSearch) {
        const QString q = foldText(m_query);
        // Each name contains the empty string, so without this return a blank query would match
        // everything.
        if (q.isEmpty()) return {};
        const QStringList hidden = m_env.prefs ? m_env.prefs->hiddenCategories(kLive) : QStringList();
        QList<LiveGroupPtr> out;
        for (const QString &cat : b->categoryOrder) {
            if (hidden.contains(cat)) continue;
            for (const LiveGroupPtr &g : b->byCategory.value(cat)) {
                if (allowed(*g) && foldText(g->name).contains(q)) out << g;
                // At the limit both loops end, so matches in later categories are left out.
                if (out.size() >= kSearchMax) return out;
            }
        }
        return out;
    }
    return b->byCategory.value(key);
}

// Writes the channel to the prefs but leaves the order on screen alone. With A and B as recents at
// the start, playing B moves nothing, and playing C appends it, giving A, B, C until the page is
// opened anew.
void LiveScreenState::markRecent(const LiveGroup &group) {
    const QString id = group.first().streamId;
    // The visit keeps the order read at its first use, before this write.
    const bool known = recentIds().contains(id);
    if (m_env.prefs) runDetached(m_env.prefs->addRecentLive(id), kPlace);
    if (known) return;
    if (!m_visitRecent.contains(id)) m_visitRecent << id;
}

// m_searchText follows each edit, while m_query changes only in runSearch. A new timer replaces
// the pending one, so quick typing leads to a single search for the last text.
void LiveScreenState::searchEdited(const QString &text) {
    m_searchText = text;
    m_searchDebounce = Clock::get().singleShot(kSearchDebounceMs, [this, text] { runSearch(text); }, this);
}

// A query switches to the search key from whatever category is shown. Clearing it leads to
// Recents, not back to the earlier category; a blank query outside search only rebuilds.
void LiveScreenState::runSearch(const QString &text) {
    if (m_gone) return;
    m_searchDebounce.reset();
    m_query = text.trimmed();
    if (!m_query.isEmpty()) m_catKey = kSearch;
    else if (m_catKey == kSearch) m_catKey = kRecent;
    rebuild();
}

void LiveScreenState::setCategoryFilter(const QString &text) {
    if (m_catFilter == text) return;
    m_catFilter = text;
    rebuild();
}

// Must give the same keys in the same order as chips. channelsKey uses it to learn whether the
// current category has a chip that can take the focus; the search key has none.
QStringList LiveScreenState::chipKeys() const {
    QStringList keys;
    const QString f = foldText(m_catFilter);
    if (f.isEmpty()) keys << kRecent << kFav;
    for (const Category &c : cats())
        if (f.isEmpty() || foldText(c.name).contains(f)) keys << c.id;
    return keys;
}

// A filter removes Recents and favourites as well, so while one is set only matching categories
// are left. Both sides are folded before they are compared.
QVariantList LiveScreenState::chips() const {
    QVariantList out;
    const QString f = foldText(m_catFilter);
    const auto chip = [&](const QString &key, const QString &label, bool adult, const QString &icon) {
        QVariantMap m;
        m.insert(QStringLiteral("key"), key);
        m.insert(QStringLiteral("label"), label);
        m.insert(QStringLiteral("adult"), adult);
        m.insert(QStringLiteral("icon"), icon);
        out << m;
    };
    if (f.isEmpty()) {
        chip(kRecent, ::tr(QStringLiteral("recent")), false, QStringLiteral("recent"));
        chip(kFav, ::tr(QStringLiteral("favourites")), false, QStringLiteral("star"));
    }
    for (const Category &c : cats()) {
        if (!f.isEmpty() && !foldText(c.name).contains(f)) continue;
        const bool adult = isAdultName(c.name);
        chip(c.id, c.name, adult, adult ? QStringLiteral("lock") : QString());
    }
    return out;
}

// With the focus on index 2 of 120 channels this reads 3 / 120. With no row focused it is a count,
// which has a text of its own for one channel.
QString LiveScreenState::header() const {
    if (m_focusedIndex >= 0)
        return QStringLiteral("%1 / %2").arg(m_focusedIndex + 1).arg(m_list.size());
    if (m_list.size() == 1) return ::tr(QStringLiteral("channel_count_1"));
    return ::tr(QStringLiteral("channels_count"), {{"n", QString::number(m_list.size())}});
}

QString LiveScreenState::emptyText() const {
    if (m_catKey == kSearch) return ::tr(QStringLiteral("no_results"), {{"q", m_query}});
    return ::tr(QStringLiteral("empty_category"));
}

// ---------------------------------------------------------------- choosing

void LiveScreenState::focusCat(const QString &key, bool adult) {
    // Cancelled before the adult test, so moving on to an adult chip also drops the category that
    // was about to open. An adult chip does not open by focus alone, which would raise the PIN
    // question in passing.
    m_catFocusDebounce.reset();
    if (adult) return;
    m_pendingCat = key;
    m_catFocusDebounce = Clock::get().singleShot(kCatFocusDebounceMs, [this, key] { selectCat(key); }, this);
}

void LiveScreenState::selectCat(const QString &key, bool adult) { runDetached(selectCatTask(key, adult), kPlace); }

// The key is taken by value because the coroutine can wait at the PIN question long after the
// caller's string is gone.
QCoro::Task<> LiveScreenState::selectCatTask(QString key, bool adult) {
    QPointer<LiveScreenState> self(this);
    m_catFocusDebounce.reset();
    // Choosing the shown category again neither asks for the PIN nor loses the focused group.
    if (m_catKey && *m_catKey == key) co_return;
    if (adult) {
        // Without a way to ask, the answer counts as a refusal.
        const bool ok = m_env.askPin ? co_await m_env.askPin() : false;
        if (!self || m_gone || !ok) co_return;
    }
    m_catKey = key;
    m_catChosen = true;
    // The focused group belongs to the list being left. Keeping it would make infoGroup describe a
    // channel of the old category.
    m_focusedGroup.reset();
    rebuild();
}

// Two timers start here: one may tune a preview, the other moves the described channel to this row
// and rebuilds. Each further row replaces both, so running quickly down the list does the work
// only for the row where it stops.
void LiveScreenState::rowGainedFocus(int index) {
    if (index < 0 || index >= m_list.size()) return;
    const LiveGroupPtr g = m_list.at(index);
    previewOnStop(g);
    m_heroDebounce = Clock::get().singleShot(kHeroDebounceMs, [this, g] {
        if (m_focusedGroup && m_focusedGroup->key == g->key) return;
        m_focusedGroup = g;
        rebuild();
    }, this);
}

// Works only while TvKeys::modoControle() holds and the page is not in full screen. The mode is
// tested now; full screen, the tuned channel and the focused row are looked at again when the
// timer fires, because they may have changed meanwhile.
void LiveScreenState::previewOnStop(const LiveGroupPtr &group) {
    m_previewDebounce.reset();
    if (!TvKeys::modoControle() || fullscreen()) return;
    m_previewDebounce = Clock::get().singleShot(kPreviewDebounceMs, [this, group] {
        if (fullscreen() || (m_group && m_group->key == group->key)) return;
        // Only while its row still has the focus.
        if (m_focusedIndex < 0 || m_focusedIndex >= m_list.size() || m_list.at(m_focusedIndex)->key != group->key)
            return;
        // With recent false a preview does not enter the recents. Going to full screen with it
        // does that, in fullscreenSwitched.
        play(group, false);
    }, this);
}

void LiveScreenState::activateRow(int index) {
    if (index >= 0 && index < m_list.size()) activateChannel(m_list.at(index));
}

// The first activation tunes the channel and the second opens full screen. After an error the same
// row tunes again instead.
void LiveScreenState::activateChannel(const LiveGroupPtr &group) {
    if (m_group && m_group->key == group->key && !m_error) enterFull();
    else play(group);
}

// Unlike activateChannel, this enters full screen for the tuned channel even while it shows an
// error.
void LiveScreenState::watchLive() {
    const LiveGroupPtr g = infoGroup();
    if (!g) return;
    if (m_group && m_group->key == g->key) enterFull();
    else play(g);
}

void LiveScreenState::toggleFavourite(bool phone) {
    const LiveGroupPtr g = infoGroup();
    if (!g || !m_env.prefs) return;
    QPointer<LiveScreenState> self(this);
    auto notify = m_env.notify;
    // The lambda captures nothing and receives its data as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the first wait.
    runDetached([](AppPrefs *prefs, QString id, QPointer<LiveScreenState> self, std::function<void()> notify,
                   bool phone) -> QCoro::Task<> {
        const bool now = co_await prefs->toggleFavorite(kLive, id);
        Q_UNUSED(now);
        // On a phone only this page is rebuilt. Otherwise notify is called even if the page has
        // closed during the write, and the direct rebuild is the fallback without it.
        if (phone) {
            if (self && !self->m_gone) self->rebuild();
        } else if (notify) {
            notify();
        } else if (self && !self->m_gone) {
            self->rebuild();
        }
    }(m_env.prefs, g->first().streamId, self, notify, phone), kPlace);
}

// ---------------------------------------------------------------- focus and keys of the page

int LiveScreenState::indexOfKey(const QString &key) const {
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list.at(i)->key == key) return i;
    return -1;
}

// m_focusedIndex follows the row in either mode, but m_rowFocused also needs
// TvKeys::modoControle(). Reports that change neither are dropped here.
void LiveScreenState::focusChanged(int rowIndex, bool nothingUseful) {
    Q_UNUSED(nothingUseful);
    const bool r = rowIndex >= 0;
    const bool rowFocused = r && TvKeys::modoControle();
    const int index = r ? rowIndex : -1;
    if (rowFocused == m_rowFocused && index == m_focusedIndex) return;
    m_rowFocused = rowFocused;
    m_focusedIndex = index;
    // Only what reads the focused row: every binding of the screen is on
    // `changed`, and this runs on each move of a held key.
    emit rowFocusChanged();
    emit headerChanged();
}

void LiveScreenState::focusRow(const LiveGroupPtr &group) {
    if (m_gone || !group) return;
    const int i = indexOfKey(group->key);
    if (i >= 0) {
        // Scrolls so that the row above the target stays in view: row 5 gives four row extents,
        // rows 0 and 1 give 0. The focus is asked for a frame later, after the scroll has been
        // laid out.
        const int y = std::max(0, kRowExtent * i - kRowExtent);
        emit scrollListRequested(y);
        later([this, i, y] { emit focusRowRequested(i, y); });
        return;
    }
    // The channel is not in the list, so the focus goes to the category's chip. The model is
    // finished first, since that chip may not have been added yet.
    m_chipModel->finish();
    emit focusChipRequested(m_catKey.value_or(QString()));
}

void LiveScreenState::focusChipLater(const QString &key) {
    // The rest of the chips first, laid out by the next frame: where the focus
    // lands and where it goes from there follow the whole row.
    m_chipModel->finish();
    later([this, key] { emit focusChipRequested(key); });
}

// Down leaves the chips for the list. If a category is still waiting for its debounce, it is
// opened now, so the user enters the list of the chip just reached and not the previous one. False
// leaves the key to the caller, as with an empty list.
bool LiveScreenState::catsKey(int key) {
    if (key != Qt::Key_Down) return false;
    if (m_catFocusDebounce && m_catFocusDebounce->active() && m_pendingCat) {
        const QString k = *m_pendingCat;
        m_catFocusDebounce.reset();
        selectCat(k);
        later([this] {
            if (!m_list.isEmpty()) focusRow(m_list.first());
        });
        return true;
    }
    if (m_list.isEmpty()) return false;
    // Goes back to the tuned channel when the list shows it, otherwise to the first row.
    if (m_group && indexOfKey(m_group->key) >= 0) focusRow(m_list.at(indexOfKey(m_group->key)));
    else focusRow(m_list.first());
    return true;
}

bool LiveScreenState::channelsKey(int key, int index, double viewportHeight) {
    int step = 0;
    if (key == Qt::Key_PageUp || key == Qt::Key_ChannelUp) step = -1;
    if (key == Qt::Key_PageDown || key == Qt::Key_ChannelDown) step = 1;
    if (step != 0) {
        if (index < 0) return false;
        // A page is the number of whole rows that fit, at least 5. If 8.6 rows fit, the step is 8,
        // and going up from row 3 is clamped to row 0.
        const int page = std::max(5, viewportHeight > 0 ? int(viewportHeight / kRowExtent) : 5);
        const int target = std::clamp(index + step * page, 0, int(m_list.size()) - 1);
        if (target != index) focusRow(m_list.at(target));
        // Also true at either end of the list, where nothing moves, so the key is not passed on.
        return true;
    }
    // Reported as handled without doing anything, so Right does not carry the focus out of the
    // list.
    if (key == Qt::Key_Right && index >= 0) return true;
    if (key == Qt::Key_Up && index == 0 && !m_list.isEmpty()) {
        // Up from the first row needs a chip to land on. Search results, or a category removed by
        // the chip filter, have none, and the key is left to the caller.
        if (m_catKey && chipKeys().contains(*m_catKey)) {
            const QString k = *m_catKey;
            focusChipLater(k);
            return true;
        }
        return false;
    }
    return false;
}

// The flag is cleared at once, because the chip takes the focus only a frame later and bindings
// would still see a focused row until then.
void LiveScreenState::backToCategories() {
    if (m_rowFocused) {
        m_rowFocused = false;
        emit rowFocusChanged();
    }
    emit scrollListRequested(0);
    const QString k = m_shownCat.value_or(m_catKey.value_or(QString()));
    focusChipLater(k);
}

// ---------------------------------------------------------------- guide

void LiveScreenState::wantEpg(const LiveGroup &group) { m_guide->wantEpg(group); }

// Redraws just the rows whose best stream has this id. An arriving guide need not reset the whole
// list.
void LiveScreenState::tickRows(const QString &id) {
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list.at(i)->best().streamId == id) m_model->tickRow(i);
}

// Rows are refreshed through tickRows. The full rebuild is kept for a guide that belongs to the
// channel being described, focused or tuned.
void LiveScreenState::epgArrived(const QString &id) {
    const bool whole = (m_guide->focused() && *m_guide->focused() == id) ||
                       (m_focusedGroup && m_focusedGroup->best().streamId == id) ||
                       (m_group && m_group->best().streamId == id);
    if (whole) rebuild();
}

QList<EpgItem> LiveScreenState::guide(const LiveGroup *group) const { return m_guide->guide(group); }

bool LiveScreenState::epgBusy(const LiveGroup &group) const { return m_guide->epgBusy(group); }

bool LiveScreenState::guideFailed(const LiveGroup &group) const { return m_guide->failed(group); }

// The scale starts at the last half hour before the build. Built at 20:47 it starts at 20:30, with
// ticks each 30 minutes up to 23:00; the tick for 21:00 lies at 456 + 30 * ppm and the now line at
// 456 + 17 * ppm.
QVariantList LiveScreenState::ruler() const {
    QVariantList out;
    const QDateTime built = QDateTime::fromMSecsSinceEpoch(m_builtAtMs ? m_builtAtMs : Clock::get().nowMs()).toLocalTime();
    QTime t = built.time();
    QDateTime slot(built.date(), QTime(t.hour(), t.minute() < 30 ? 0 : 30));
    const double ppm = pxPerMinute();
    for (int m = 0; m <= 150; m += 30) {
        QVariantMap tick;
        tick.insert(QStringLiteral("x"), 456 + m * ppm);
        tick.insert(QStringLiteral("text"), DateText::time(slot.addSecs(m * 60)));
        out << tick;
    }
    const double x = 456 + slot.secsTo(built) / 60.0 * ppm;
    QVariantMap nowLine;
    nowLine.insert(QStringLiteral("now"), true);
    nowLine.insert(QStringLiteral("x"), x);
    // Exactly on the half hour the line would coincide with the left edge and is not shown; the
    // same goes for the last 96 units on the right.
    nowLine.insert(QStringLiteral("shown"), x > 456 && x < m_areaWidth - 96);
    out << nowLine;
    return out;
}

void LiveScreenState::setAreaWidth(double w) {
    if (qFuzzyCompare(w, m_areaWidth)) return;
    m_areaWidth = w;
    // The blocks are laid out on the ruler's scale, which follows the width.
    m_model->tickBlocks();
    emit changed();
}

QVariantList LiveScreenState::guideBlocks(const LiveGroup &group) const {
    m_guide->watchRow(group.best().streamId);
    QVariantList out;
    const QDateTime built = QDateTime::fromMSecsSinceEpoch(m_builtAtMs ? m_builtAtMs : Clock::get().nowMs()).toLocalTime();
    const QDateTime slot(built.date(), QTime(built.time().hour(), built.time().minute() < 30 ? 0 : 30));
    // Three hours, counted from the same slot as the ruler. The x values here start at 0, where
    // the ruler adds 456.
    const QDateTime end = slot.addSecs(10800);
    const double ppm = pxPerMinute();
    for (const EpgItem &e : guide(&group)) {
        // A programme that only touches an edge of the window is left out; one that crosses it is
        // clipped. With the slot at 20:30, a programme from 20:10 to 21:00 becomes 30 minutes
        // wide, at x 3 with a width of 30 * ppm - 6, which leaves a gap of 3 on either side.
        if (e.end() <= slot || e.start() >= end) continue;
        const QDateTime s0 = std::max(e.start(), slot);
        const QDateTime e0 = std::min(e.end(), end);
        const double c = s0.secsTo(e0) / 60.0 * ppm;
        QVariantMap b;
        b.insert(QStringLiteral("x"), slot.secsTo(s0) / 60.0 * ppm + 3);
        b.insert(QStringLiteral("w"), std::max(c - 6, 0.0));
        // Compared with the time of the build, not the current clock, so the highlighted block
        // agrees with the now line.
        b.insert(QStringLiteral("live"), e.isLive(built));
        // c is the width before the gaps. Narrow blocks stay blank, the title appears from 60 on
        // and the times only above 150.
        b.insert(QStringLiteral("title"), c >= 60 ? e.title() : QString());
        b.insert(QStringLiteral("times"),
                 c > 150 ? DateText::time(e.start()) + QStringLiteral(" — ") + DateText::time(e.end()) : QString());
        out << b;
    }
    return out;
}

QString LiveScreenState::guidePlaceholder(const LiveGroup &group) const {
    // Loading is tested first, so a new request hides the failure of an earlier one.
    if (epgBusy(group)) return ::tr(QStringLiteral("loading_short"));
    if (guideFailed(group)) return ::tr(QStringLiteral("fl_quno_guide_off"));
    return ::tr(QStringLiteral("fl_quno_no_guide"));
}

// ---------------------------------------------------------------- tuning

void LiveScreenState::play(const LiveGroupPtr &group, bool recent, LiveVariantPtr v) {
    // The returns up to the lookup in the build leave the tuned channel as it is. Its state is
    // replaced only once the account, the build and the stream are all there.
    if (m_gone || !group) return;
    m_previewDebounce.reset();
    m_full->dropZap();
    const auto account = m_env.account ? m_env.account() : std::nullopt;
    if (!account) return;
    const LiveBuildPtr b = m_env.build ? m_env.build() : nullptr;
    if (!b) return;
    // The group handed in may come from an older build, for instance out of a timer, so it is
    // looked up again by stream id.
    const LiveGroupPtr found = b->byStreamId.value(v ? v->stream.streamId : group->first().streamId);
    if (!found) return;
    const LiveSet set = b->setOf(*found);
    const QString remembered = rememberedChoice(m_env.prefs, LiveGroups::rememberKey(found->base));
    // Variants in the order they are to be tried, given the requested one and the remembered
    // choice. A set without variants still yields one entry, as ordered.first() below needs it.
    QList<LiveVariantPtr> ordered;
    if (!set.variants.isEmpty()) ordered = LiveGroups::playOrder(set.variants, v, remembered);
    else ordered << (v ? v : std::make_shared<LiveVariant>(found->first(), QString(), 0));
    if (recent) markRecent(*found);
    m_tunedAtMs = Clock::get().nowMs();

    m_group = found;
    m_variant = ordered.first();
    m_error = m_failed = m_streak = m_transportReopen = m_refusalAsked = false;
    m_attempts = m_workingIndex = 0;
    m_lastError.clear();
    m_notice.clear();
    m_retry.reset();
    // A status answer still on its way for the previous channel carries the old token, and
    // askRefusal drops it. m_refusalAsked, cleared above, allows one such question per tuning.
    ++m_refusalToken;
    m_full->setOsdSel(-1);
    const LiveUrlMemory memory = m_env.prefs ? m_env.prefs->liveForm() : LiveUrlMemory();
    const QList<LivePlanEntry> plan = LiveUrl::plan(memory, LiveGroups::streamIds(ordered), *account);
    m_candidates.clear();
    m_candidateVariants.clear();
    // The two lists run in parallel: address i belongs to variant i. An entry whose variant index
    // is out of range gets a null variant, which openCandidate skips.
    for (const LivePlanEntry &e : plan) {
        m_candidates << e.c;
        m_candidateVariants << ordered.value(e.variant);
    }
    m_candidateIndex = 0;
    armCap();
    wantEpg(*found);
    openCandidate();
    m_model->tickAll();
}

// Finds the variant of candidate i in the current build, through the group that now owns the tuned
// stream. Null means the catalog no longer has it there, so its address is not tried.
LiveVariantPtr LiveScreenState::catalogVariant(int i) const {
    if (i < 0 || i >= m_candidateVariants.size() || !m_group) return nullptr;
    const LiveBuildPtr b = m_env.build ? m_env.build() : nullptr;
    if (!b) return nullptr;
    const LiveGroupPtr owner = b->byStreamId.value(m_group->first().streamId);
    if (!owner) return nullptr;
    const QString id = m_candidateVariants.at(i) ? m_candidateVariants.at(i)->stream.streamId : QString();
    for (const LiveVariantPtr &v : b->setOf(*owner).variants)
        if (v->stream.streamId == id) return v;
    return nullptr;
}

// Each try, first or repeated, starts here. What the previous try left is cleared, the time-out
// starts, and m_gen is raised before openFlow begins, so an older openFlow that is still waiting
// gives up.
void LiveScreenState::openCandidate() {
    if (m_gone || m_candidates.isEmpty() || m_covered || m_paused) return;
    while (m_candidateIndex < m_candidates.size() && !catalogVariant(m_candidateIndex)) ++m_candidateIndex;
    // No candidate from the index on is left in the catalog, so the round ends as a failure
    // instead of reading past the list.
    if (m_candidateIndex >= m_candidates.size()) {
        fail(QStringLiteral("open"));
        return;
    }
    // Replaces the variant of an older build by the current object for the same stream. onStarted
    // later takes m_variant from this list.
    m_candidateVariants[m_candidateIndex] = catalogVariant(m_candidateIndex);
    m_netPoll.reset();
    m_retry.cancel();
    m_sawPicture = m_playing = false;
    m_stallTimer.reset();
    m_errorGrace.reset();
    m_openTimer.reset();
    m_keeper->stopMetrics();
    m_slowTimer.reset();
    m_stableTimer.reset();
    // A try that has not started by then counts as failed. onStarted cancels the timer and
    // onHealing renews it.
    m_openTimer = Clock::get().singleShot(kOpenTimeoutMs, [this] { nextCandidate(); }, this);
    const int g = ++m_gen;
    runDetached(openFlow(g, m_candidateIndex), kPlace);
    emit changed();
}

QCoro::Task<> LiveScreenState::openFlow(int g, int index) {
    QPointer<LiveScreenState> self(this);
    co_await m_keeper->tuned();
    // During the wait the page may have closed, been covered or paused, or tuned something else,
    // and opening then would play a stream nobody asked for.
    if (!self || m_gone || m_gen != g || m_covered || m_paused) co_return;
    // The catalog may have changed during the wait too. openCandidate then moves past the missing
    // stream.
    if (!catalogVariant(index)) {
        openCandidate();
        co_return;
    }
    const LiveCandidate c = m_candidates.at(index);
    Media media;
    media.uri = c.url;
    media.extras.insert(QStringLiteral("hls"), c.hls);
    try {
        co_await m_keeper->open(media, true);
    } catch (const std::exception &e) {
        // Covering and pausing both raise m_gen, so comparing it is enough here. An exception goes
        // in as an error that is not final and gets the grace time.
        if (!self || m_gone || m_gen != g) co_return;
        onError(QString::fromUtf8(e.what()), false);
    }
}

// Ends the current try after a time-out, an error or a repeated loss. It may start two detached
// jobs: one asks the server, once per tuning, whether it refuses the stream, the other moves to
// the next address. With no address left or the cap expired it fails instead.
void LiveScreenState::nextCandidate() {
    if (!m_group || m_candidates.isEmpty()) return;
    m_openTimer.reset();
    m_keeper->stopMetrics();
    m_slowTimer.reset();
    // With m_error set the round is over and late timers are ignored. A transport reopen runs
    // while m_error is still set, hence the exception.
    if (m_gone || m_playing || (m_error && !m_transportReopen) || m_failed || m_covered || m_paused) return;
    const bool probe = !m_refusalAsked;
    const QString address = m_candidates.value(m_candidateIndex).url;
    // A transport reopen does not walk through the list: it tries one address and, if that fails,
    // goes back to waiting.
    const bool stepOn = !m_transportReopen && m_candidateIndex + 1 < m_candidates.size() && !m_capExpired;
    if (probe) runDetached(nextFlow(m_gen, true, m_refusalToken, address, false), kPlace);
    if (stepOn) {
        runDetached(nextFlow(m_gen, false, 0, QString(), true), kPlace);
        return;
    }
    fail(QStringLiteral("open"));
}

QCoro::Task<> LiveScreenState::nextFlow(int g, bool probeRefusal, int token, QString address, bool stepOn) {
    QPointer<LiveScreenState> self(this);
    const std::optional<bool> online = co_await m_env.online();
    if (!self || m_gone) co_return;
    if (probeRefusal) {
        // Guarded by the token and not by g, because stepping to the next address raises m_gen
        // while the question still concerns the same channel. An unknown network state counts as
        // online; only a definite false skips the question.
        if (online != std::optional<bool>(false) && token == m_refusalToken && !m_refusalAsked) {
            m_refusalAsked = true;
            co_await askRefusal(token, address);
        }
        co_return;
    }
    Q_UNUSED(stepOn);
    if (m_gen != g || m_playing || m_covered || m_paused || m_error || m_failed) co_return;
    // The index moves only when the network is not known to be down. Otherwise a lost connection
    // would use up all addresses; failing leads to waitForNetwork instead.
    if (online != std::optional<bool>(false) && !m_capExpired) {
        ++m_candidateIndex;
        m_attempts = 0;
        openCandidate();
    } else {
        fail(QStringLiteral("open"));
    }
}

QCoro::Task<> LiveScreenState::askRefusal(int token, QString address) {
    QPointer<LiveScreenState> self(this);
    const StreamStatus st = co_await checkStreamStatus(address, nullptr, kStreamStatusTimeoutMs);
    // Only a 409 answer is treated as a refusal with a message. Any other code leaves the ordinary
    // tries to run their course.
    if (!self || m_gone || token != m_refusalToken || m_playing || m_covered || m_paused || st.code != 409) co_return;
    m_notice = serverNotice(st.body);
    if (m_notice.isEmpty()) m_notice = ::tr(QStringLiteral("game_not_started"));
    m_netPoll.reset();
    m_retry.cancel();
    // If the error is already shown, the notice is added to it and the retry cancelled above stays
    // off. Otherwise the round ends now, and failFlow sees the notice and schedules no retry.
    if (m_error) emit changed();
    else fail(QStringLiteral("not_started"));
}

void LiveScreenState::onStarted() {
    // A late start after a failure is ignored. A transport reopen is let through although m_error
    // is set, and this is where that error is cleared.
    if (m_gone || m_playing || (m_error && !m_transportReopen) || m_failed || m_covered || m_paused || !m_group) return;
    m_workingIndex = m_candidateIndex;
    m_transportReopen = m_error = false;
    m_playing = true;
    // Playing while still buffering is not yet a picture; onBuffering sets the flag when the
    // buffering ends.
    if (!m_buffering) m_sawPicture = true;
    m_openTimer.reset();
    m_keeper->stopMetrics();
    m_slowTimer.reset();
    if (m_candidateIndex >= 0 && m_candidateIndex < m_candidateVariants.size())
        m_variant = m_candidateVariants.at(m_candidateIndex);
    const int g = m_gen;
    // One check some time after the start. Its line is logged only if the same try is still
    // current when the answer comes.
    m_slowTimer = Clock::get().singleShot(kSlowCheckMs, [this, g] {
        if (m_gen != g || m_covered) return;
        QPointer<LiveScreenState> self(this);
        runDetached([](QPointer<LiveScreenState> self, std::shared_ptr<Player> p, int g) -> QCoro::Task<> {
            const auto line = co_await slowCheck(p);
            if (line && self && !self->m_gone && self->m_gen == g) self->log(*line);
        }(self, m_p, g), kPlace);
    }, this);
    armStallPoll();
    if (!m_buffering) armStable();
    emit changed();
}

// Android: the rebuffering of the channel, reported at most once in a while.
void LiveScreenState::armStallPoll() {
    QPointer<LiveScreenState> self(this);
    const int g = m_gen;
    m_keeper->pollMetrics([self, g](const QVariantMap &metrics) {
        // Figures that arrive after a switch, a cover or a pause would be charged to the wrong
        // stream.
        if (!self || self->m_gone || self->m_gen != g || self->m_covered || self->m_paused) return;
        auto &s = *self;
        if (s.m_candidateIndex < 0 || s.m_candidateIndex >= s.m_candidates.size()) return;
        const LiveVariantPtr v = s.m_candidateVariants.value(s.m_candidateIndex);
        const QString id = v ? v->stream.streamId : s.m_group ? s.m_group->first().streamId : QString();
        const VideoMode mode = s.m_env.prefs ? s.m_env.prefs->videoMode() : VideoMode::Auto;
        // A figure missing from the map reads as 0. The line, if check returns one, is tied to the
        // address being played and the time of tuning.
        const auto line = s.m_stallReport.check(s.m_candidates.at(s.m_candidateIndex).hls, mode, s.m_tunedAtMs,
                                                metrics.value(QStringLiteral("rebuffers")).toInt(),
                                                metrics.value(QStringLiteral("stalledMs")).toLongLong(), id);
        if (line) s.log(*line);
    });
}

// Android: the native side is mending the picture; the candidate gets a fresh time-out.
void LiveScreenState::onHealing() {
    // Only a running time-out is renewed. Once the picture plays, or the time-out has fired, there
    // is nothing to extend.
    if (m_gone || m_playing || !(m_openTimer && m_openTimer->active())) return;
    m_keeper->stopMetrics();
    m_openTimer = Clock::get().singleShot(kOpenTimeoutMs, [this] { nextCandidate(); }, this);
}

// Buffering during playback starts the stall timer, and its end cancels that timer and begins the
// wait for stable play. Before the start it only sets the flag, since the open time-out covers
// that phase.
void LiveScreenState::onBuffering(bool b) {
    if (m_gone) return;
    m_buffering = b;
    if (!b && m_playing) m_sawPicture = true;
    if (b) {
        m_stableTimer.reset();
        // A stall timer that is already running is left alone, so repeated reports of buffering
        // cannot push the stall back.
        if (m_playing && !m_covered && !m_paused && !(m_stallTimer && m_stallTimer->active())) {
            m_stallTimer = Clock::get().singleShot(kStallMs, [this] {
                if (m_buffering && !m_covered) recover(QStringLiteral("stall"));
            }, this);
        }
    } else {
        m_stallTimer.reset();
        if (m_playing) armStable();
    }
    emit changed();
}

// After kStableMs without buffering the channel counts as recovered: the streak ends, the attempts
// go back to 0 and the retry starts over. A later loss then begins a new streak with a cap of its
// own.
void LiveScreenState::armStable() {
    if (m_stableTimer && m_stableTimer->active()) return;
    const int g = m_gen;
    m_stableTimer = Clock::get().singleShot(kStableMs, [this, g] {
        if (m_gen != g || !m_playing || m_buffering || m_covered || m_paused) return;
        m_streak = false;
        m_attempts = 0;
        m_retry.reset();
        const auto account = m_env.account ? m_env.account() : std::nullopt;
        if (!account || m_candidateIndex < 0 || m_candidateIndex >= m_candidates.size() || !m_env.prefs) return;
        // Remembers which form of address worked for this server, so that a later plan can use it.
        // The list's own server is preferred to the login's, and the prefs are written only when
        // remember returns true.
        LiveUrlMemory memory = m_env.prefs->liveForm();
        const QString server = account->listServer.isEmpty() ? account->server : account->listServer;
        if (memory.remember(server, m_candidates.at(m_candidateIndex).kind))
            runDetached(m_env.prefs->saveLiveForm(memory), kPlace);
    }, this);
}

// Handles a channel lost while playing. The first loss reopens the same address and raises
// m_attempts to 1; the next one before stable play goes to nextCandidate. Its step sets the
// attempts back to 0, so the new address also gets one reopen.
void LiveScreenState::recover(const QString &why) {
    if (m_gone || m_error || m_failed || m_covered || m_paused || !m_playing) return;
    const bool hls = m_candidateIndex >= 0 && m_candidateIndex < m_candidates.size() && m_candidates.at(m_candidateIndex).hls;
    log(liveReconnectMsg(m_attempts + 1, hls, Clock::get().nowMs(), m_tunedAtMs, why));
    m_stableTimer.reset();
    // Only the first loss of a streak arms the cap. Renewing it at each loss would let a channel
    // that keeps dropping retry without end.
    if (!m_streak) {
        m_streak = true;
        armCap();
    }
    // Cleared before nextCandidate is called, which returns at once while m_playing is set.
    m_sawPicture = m_playing = false;
    if (m_capExpired) {
        fail(QStringLiteral("stall"));
        return;
    }
    const int n = m_attempts++;
    if (n == 0) openCandidate();
    else nextCandidate();
    emit changed();
}

void LiveScreenState::onError(const QString &text, bool final) {
    if (m_gone || !m_group) return;
    // Kept for the log line that failFlow writes once the tries are over.
    m_lastError = text;
    // The television and Android report no error that playback gets over.
    if (final) {
        if (m_playing) recover(QStringLiteral("error"));
        else nextCandidate();
        return;
    }
    // The desktop engine reports errors before its end of file: give it a grace.
    if (!m_playing && !m_covered && !(m_errorGrace && m_errorGrace->active())) {
        // If playback starts within the grace time, m_playing is set and the error has no effect.
        // Further errors do not restart the timer.
        m_errorGrace = Clock::get().singleShot(kErrorGraceMs, [this] {
            if (!m_playing && !m_covered) nextCandidate();
        }, this);
    }
}

// A live channel is not expected to end, so an end of file is treated as a lost stream and
// reopened.
void LiveScreenState::onCompleted(bool done) {
    if (done && m_playing && m_group && !m_covered && !m_paused) recover(QStringLiteral("eof"));
}

void LiveScreenState::fail(const QString &kind) {
    if (m_gone || m_failed || (m_error && !m_transportReopen)) return;
    // m_failed is set at once, m_error only after failFlow has asked about the network. In
    // between, m_failed keeps late starts, losses and a second failure out.
    m_failed = true;
    m_transportReopen = false;
    // Read before the stop and handed over by value, so failFlow judges the try that failed and
    // not a later one.
    const bool refused = m_keeper->refusedByHttp();
    m_sawPicture = m_playing = false;
    const int g = ++m_gen;
    stopPlayer();
    m_openTimer.reset();
    m_slowTimer.reset();
    m_stableTimer.reset();
    m_stallTimer.reset();
    m_errorGrace.reset();
    runDetached(failFlow(g, kind, refused), kPlace);
    emit changed();
}

QCoro::Task<> LiveScreenState::failFlow(int g, QString kind, bool refused) {
    QPointer<LiveScreenState> self(this);
    const std::optional<bool> online = co_await m_env.online();
    if (!self || m_gone || m_gen != g) co_return;
    log(playErrorLog(m_lastError, online, kind));
    m_error = true;
    m_online = online;
    // The tries may have ended on any variant; the page goes back to the preferred one.
    if (!m_candidateVariants.isEmpty()) m_variant = m_candidateVariants.first();
    emit changed();
    // Without a network the page polls for it, otherwise it schedules a retry. After a notice from
    // the server or a refusal by HTTP it schedules nothing, since the same request would meet the
    // same answer.
    if (online == std::optional<bool>(false)) waitForNetwork();
    else if (m_notice.isEmpty() && !refused) waitForTransport();
}

void LiveScreenState::waitForTransport() {
    // Either the network poll or the retry is waiting, not both, so each of the two waits first
    // cancels the other.
    m_netPoll.reset();
    m_retry.cancel();
    if (m_gone || !m_error || m_covered || m_paused) return;
    const int g = m_gen;
    m_retry.schedule([this, g] { runDetached(transportFlow(g), kPlace); }, this);
}

QCoro::Task<> LiveScreenState::transportFlow(int g) {
    QPointer<LiveScreenState> self(this);
    // self is tested first, because the members must not be read once the object is destroyed.
    const auto ok = [&] { return self && !m_gone && m_gen == g && m_error && !m_covered && !m_paused; };
    if (!ok()) co_return;
    const std::optional<bool> online = co_await m_env.online();
    if (!ok()) co_return;
    if (online == std::optional<bool>(false)) {
        waitForNetwork();
        co_return;
    }
    // m_error stays set, so the error remains on screen until onStarted clears it. This flag lets
    // nextCandidate, onStarted and fail work in spite of it; m_failed has to be cleared too, or
    // they would still return early.
    m_transportReopen = true;
    m_failed = m_streak = false;
    m_attempts = 0;
    // Begins with the address that last played. With a working index of 3 and only two candidates
    // left this gives 1, and with none it gives 0, where openCandidate returns.
    m_candidateIndex = std::clamp(m_workingIndex, 0, std::max(0, int(m_candidates.size()) - 1));
    armCap();
    openCandidate();
}

void LiveScreenState::waitForNetwork() {
    m_netPoll.reset();
    m_retry.cancel();
    if (m_gone || !m_error || m_covered || m_paused) return;
    const int g = m_gen;
    // A single shot: networkFlow arms it again as long as the network is not back.
    m_netPoll = Clock::get().singleShot(kNetPollMs, [this, g] { runDetached(networkFlow(g), kPlace); }, this);
}

QCoro::Task<> LiveScreenState::networkFlow(int g) {
    QPointer<LiveScreenState> self(this);
    const auto ok = [&] { return self && !m_gone && m_error && !m_covered && !m_paused; };
    Q_UNUSED(g);
    if (!ok()) co_return;
    const std::optional<bool> online = co_await m_env.online();
    if (!ok()) co_return;
    // Only a definite true resumes the channel. An unknown state means polling on here, whereas
    // the flows above count it as online.
    if (online == std::optional<bool>(true)) resumeChannel();
    else waitForNetwork();
}

// Brings the channel back when the app returns, the covering page leaves or the network is there
// again. After an error the tries begin at the first address; otherwise the address in use is
// opened again.
void LiveScreenState::resumeChannel() {
    if (!m_group || m_gone) return;
    if (m_error) restartTries();
    m_error = false;
    m_failed = m_streak = false;
    m_attempts = 0;
    reopen();
    emit changed();
}

void LiveScreenState::reopen() {
    armCap();
    openCandidate();
}

// Puts the tries back to where play leaves them but keeps the candidate list, and leaves the
// opening to the caller. The new token drops a status answer that is still under way.
void LiveScreenState::restartTries() {
    m_notice.clear();
    m_refusalAsked = false;
    ++m_refusalToken;
    m_netPoll.reset();
    m_retry.reset();
    m_transportReopen = false;
    m_candidateIndex = 0;
    m_failed = m_streak = false;
    m_attempts = 0;
    armCap();
}

// Limits a whole round of tries. Expiry only sets the flag: a try in progress may still succeed,
// and the flag is read when nextCandidate, nextFlow or recover would go on.
void LiveScreenState::armCap() {
    m_capExpired = false;
    m_capTimer = Clock::get().singleShot(kCapMs, [this] { m_capExpired = true; }, this);
}

// ---------------------------------------------------------------- full screen

void LiveScreenState::enterFull() {
    if (!m_gone) m_full->enterFull();
}

void LiveScreenState::exitFull() {
    if (!m_gone) m_full->exitFull();
}

void LiveScreenState::fullscreenSwitched(bool on) {
    runDetached(setFullscreenPolicy(this, on, m_env.tv), kPlace);
    if (!on) return;
    // A previewed channel was tuned without being recorded; watching it in full screen makes it a
    // recent one.
    if (m_group) markRecent(*m_group);
    m_previewDebounce.reset();
}

// True lets the route pop. A page that is already disposed has no reason to hold Back.
bool LiveScreenState::handleBack() { return m_gone || m_full->handleBack(); }

void LiveScreenState::tapStage() { m_full->tapStage(); }

bool LiveScreenState::onKey(int key, bool inTextField) { return !m_gone && m_full->onKey(key, inTextField); }

void LiveScreenState::zap(int step) { m_full->zap(step); }

void LiveScreenState::cancelZap() { m_full->cancelZap(); }

void LiveScreenState::typeDigit(int digit) { m_full->typeDigit(digit); }

// The bar counts families first and actions after them, the order tapBarButton relies on.
// playingFamily is -1 while no variant is set.
LiveOsdRow LiveScreenState::osdRow() const {
    const QList<LiveFamily> fams = families();
    LiveOsdRow row;
    row.families = int(fams.size());
    row.actions = barActions();
    row.playingFamily = m_variant ? LiveGroups::familyOf(fams, m_variant->stream.streamId) : -1;
    row.error = m_error;
    return row;
}

void LiveScreenState::retryChannel() {
    restartTries();
    // Has to be cleared before the new try. With m_error set and no transport reopen, onStarted
    // would ignore the picture.
    m_error = false;
    emit changed();
    openCandidate();
}

QList<LiveFamily> LiveScreenState::families() const {
    if (!m_group) return {};
    const LiveBuildPtr b = m_env.build ? m_env.build() : nullptr;
    if (!b) return {};
    const LiveSet set = b->setOf(*m_group);
    // A single variant leaves nothing to choose, so no family is offered.
    if (set.variants.size() < 2) return {};
    return LiveGroups::families(set.variants);
}

// Which names are present depends on the tracks and the error state, so an action's position can
// shift. It has to be read from this list and not assumed.
QStringList LiveScreenState::barActions() const {
    QStringList out{QStringLiteral("fit")};
    if (m_p && !resolutionsOf(m_p->state().tracks).isEmpty()) out << QStringLiteral("res");
    if (m_error && m_group) out << QStringLiteral("ext");
    return out;
}

// Choosing another family starts with the remembered choice or that family's own pick. Choosing
// the one that is playing moves to its next source. The label is stored either way, so the next
// tuning of this channel can begin with it.
void LiveScreenState::pickFamily(int index) {
    const QList<LiveFamily> fams = families();
    if (index < 0 || index >= fams.size() || !m_group || !m_variant) return;
    const LiveFamily &family = fams.at(index);
    const QString key = LiveGroups::rememberKey(m_group->base);
    LiveVariantPtr source;
    if (LiveGroups::sourceIndex(family, m_variant->stream.streamId) < 0)
        source = LiveGroups::familyPick(family, rememberedChoice(m_env.prefs, key));
    else
        source = LiveGroups::nextSource(family, m_variant->stream.streamId);
    if (!source) return;
    if (m_env.prefs) runDetached(m_env.prefs->rememberQuality(key, source->label), kPlace);
    play(m_group, true, source);
    // play sets the selection to -1, so the chosen button is marked again afterwards.
    m_full->setOsdSel(index);
    emit changed();
    m_full->armOsd();
}

// With three families and the actions fit and res, index 4 is res. Indexes 0 to 2 are families and
// are not handled here.
void LiveScreenState::tapBarButton(int index) {
    const int f = int(families().size());
    const QStringList acts = barActions();
    if (index < f || index - f >= acts.size()) return;
    m_full->setOsdSel(index);
    emit changed();
    runBarAction(acts.at(index - f));
}

void LiveScreenState::runBarAction(const QString &name) {
    if (name == QLatin1String("fit")) cycleFit();
    else if (name == QLatin1String("res")) openResolution();
    else if (name == QLatin1String("ext")) openExternal();
}

void LiveScreenState::cycleFit() {
    m_fit = StreamKeeper::nextFit(m_fit, m_keeper->kind());
    emit changed();
    if (m_env.prefs) runDetached(m_env.prefs->setVideoFit(m_fit), kPlace);
    toast(::tr(QStringLiteral("fl_fit_") + fitName(m_fit) + QStringLiteral("_hint")));
    m_full->showOsd();
}

// Margins are left, top, right and bottom. In full screen the bottom one grows to 300 while the
// OSD is shown, which lifts the subtitles above it.
QMarginsF LiveScreenState::subtitlePadding(bool fullscreen, bool phone, bool osdShown) const {
    if (!fullscreen) return QMarginsF(16, 0, 16, 20);
    if (phone) return QMarginsF(16, 0, 16, osdShown ? 300 : 40);
    return QMarginsF(288, 0, 288, osdShown ? 300 : 100);
}

void LiveScreenState::openResolution() {
    if (!m_p) return;
    // Kept as a member because the dialog answers with a row number. Row 0 is automatic and row n
    // stands for entry n - 1, which answerResolution looks up here.
    m_resolutions = resolutionsOf(m_p->state().tracks);
    if (m_resolutions.isEmpty()) return;
    const auto current = fixedResolution(m_p->state().track, m_resolutions);
    // Held while the dialog is open; answerResolution arms the OSD again, whatever the answer was.
    m_full->holdOsd();
    QVariantList rows;
    rows << ::tr(QStringLiteral("fl_res_auto_short"));
    int currentRow = 0;
    for (int i = 0; i < m_resolutions.size(); ++i) {
        rows << resolutionLabel(m_resolutions.at(i));
        if (current && *current == m_resolutions.at(i)) currentRow = i + 1;
    }
    runDetached(resolutionFlow(rows, currentRow), kPlace);
}

// A dialog route of its own: it takes the keys and Back while it is open.
QCoro::Task<> LiveScreenState::resolutionFlow(QVariantList rows, int current) {
    QPointer<LiveScreenState> self(this);
    DialogRequest request;
    request.name = QStringLiteral("resolution");
    request.source = QUrl(QStringLiteral("qrc:/Quno/Screens/Live/ResolutionDialog.qml"));
    request.width = 1040;
    request.properties = {{QStringLiteral("title"), ::tr(QStringLiteral("fl_resolution"))},
                          {QStringLiteral("rows"), rows},
                          {QStringLiteral("current"), current}};
    const QVariant answer = co_await showV2Dialog(std::move(request));
    if (!self || m_gone) co_return;
    // toInt reports through isRow whether the answer is a number. A dialog closed without a choice
    // becomes -1, which changes no track.
    bool isRow = false;
    const int row = answer.isValid() ? answer.toInt(&isRow) : -1;
    answerResolution(isRow ? row : -1);
}

void LiveScreenState::answerResolution(int row) {
    if (m_gone || !m_p) return;
    if (row == 0) runDetached(m_p->setVideoTrack(VideoTrack::autoTrack()), kPlace);
    else if (row > 0 && row <= m_resolutions.size()) runDetached(m_p->setVideoTrack(m_resolutions.at(row - 1)), kPlace);
    m_full->armOsd();
}
