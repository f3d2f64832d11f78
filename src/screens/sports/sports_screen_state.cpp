/*
 * Turns the sports feed and the viewer's playlist into the rows, texts and dialogs of the screen.
 * News from the feed or session, a finished guide request and a league choice all lead to build(),
 * which refills the four card models and emits the signals that make the view read the other texts
 * again. Guides form a loop beside it: build() queues channels, pump() starts requests, and
 * fetchGuide() stores the answer, then builds and pumps again. The covered and paused flags
 * together decide whether the service runs, while m_gone is final and stops later calls and
 * resumed coroutines.
 */
#include "screens/sports/sports_screen_state.h"

#include "base/tasks.h"
#include "provider/content_text.h"
#include "ui/kit/date_text.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/navigation.h"

#include <QGuiApplication>

namespace {
const QString kPlace = QStringLiteral("sports");
const QString kDash = QStringLiteral("–");

// Shorthand for fixed keys without arguments. Members that call the translator directly write
// ::tr, because a plain tr inside a QObject class finds QObject::tr instead.
QString t(const char *key) { return ::tr(QString::fromLatin1(key)); }

// A whole score prints without decimals, so 2.0 gives "2"; a missing score gives the dash, which
// keeps it apart from a real 0.
QString scoreText(const std::optional<double> &score) { return score ? QString::number(*score) : kDash; }

// Cards keyed by match id; a repeated or missing id gets a position of its own.
QList<SportsCard> keyedCards(const QList<SportsMatch> &matches,
                             const std::function<QVariantMap(const SportsMatch &)> &card) {
    QList<SportsCard> out;
    QSet<QString> used;
    for (int i = 0; i < matches.size(); ++i) {
        QString key = matches[i].id;
        // The position makes the key differ: ids "a", "a" and "" give "a", "a#1" and "#2".
        if (key.isEmpty() || used.contains(key)) key += u'#' + QString::number(i);
        used.insert(key);
        out.append({key, card(matches[i])});
    }
    return out;
}
} // namespace

// ---- cards ----

QVariant SportsCardModel::data(const QModelIndex &index, int role) const {
    // count() is the number of rows, so the last valid row is count() - 1; anything beyond it
    // yields an empty QVariant.
    if (!index.isValid() || index.row() >= count()) return {};
    const SportsCard &c = m_rows[index.row()];
    if (role == KeyRole) return c.key;
    if (role == CardRole) return c.data;
    return {};
}

// The names under which the view's delegates read the two roles; they have to match the QML.
QHash<int, QByteArray> SportsCardModel::roleNames() const { return {{KeyRole, "key"}, {CardRole, "card"}}; }

// ---- texts ----

QString SportsScreenState::teamName(const SportsTeam &team) {
    return team.name.isEmpty() ? t("sports_tbd") : team.name;
}

// A match without a date gets the "to be defined" text; otherwise the date and time are joined by
// a dot.
QString SportsScreenState::matchDate(const SportsMatch &match) {
    if (!match.date) return t("sports_time_tbd");
    return DateText::shortDate(*match.date) + QStringLiteral(" · ") + DateText::time(*match.date);
}

// Known slugs are looked up in lower case. An unknown one is shown as it came with blanks for
// hyphens, so "copa-x" reads "copa x".
QString SportsScreenState::leagueName(const QString &slug) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("brasileirao"), QStringLiteral("Brasileirão")},
        {QStringLiteral("brasileirao-b"), QStringLiteral("Brasileirão Série B")},
        {QStringLiteral("premier-league"), QStringLiteral("Premier League")},
        {QStringLiteral("la-liga"), QStringLiteral("La Liga")},
        {QStringLiteral("serie-a-italia"), QStringLiteral("Serie A · Itália")},
        {QStringLiteral("champions-league"), QStringLiteral("Champions League")},
        {QStringLiteral("nba"), QStringLiteral("NBA")},
        {QStringLiteral("nfl"), QStringLiteral("NFL")}};
    if (auto it = names.constFind(slug.toLower()); it != names.cend()) return *it;
    // replace() changes the string in place, hence the copy of the const argument.
    QString shown = slug;
    return shown.replace(u'-', u' ');
}

// Two codes have a text of their own; any other code, known or new, falls back to the general
// "unavailable" text.
QString SportsScreenState::sportsError(const QString &code) {
    if (code == QLatin1String("disabled")) return t("sports_disabled");
    if (code == QLatin1String("rate_limited")) return t("sports_rate_limited");
    return t("sports_unavailable");
}

// ---- the screen ----

SportsScreenState::SportsScreenState(SportsScreenEnv env, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_live(this), m_day(this), m_upcoming(this), m_channelCards(this) {}

// Covers a state destroyed without its route being popped; after a pop this second call returns at
// once.
SportsScreenState::~SportsScreenState() { dispose(); }

// Works once: a second call, or one after dispose(), returns before a second service or connection
// is made.
void SportsScreenState::setUp() {
    if (m_setUp || m_gone) return;
    m_setUp = true;
    m_service = new SportsService(m_env.panel, m_env.random, this);
    connect(m_service, &SportsService::changed, this, [this] {
        if (!m_gone) build();
    });
    if (m_env.followApplication) {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                // Activation counts only after a recorded pause, so an application that merely
                // lost and regained the focus does not resume the service again.
                if (s == Qt::ApplicationSuspended || s == Qt::ApplicationHidden) appPaused();
                else if (s == Qt::ApplicationActive && m_paused) appResumed();
            });
        }
    }
    QPointer<SportsScreenState> self(this);
    // By the next frame the screen may have been covered, paused, ended or destroyed, so all four
    // are checked again before the service starts.
    Clock::get().afterNextFrame([self] {
        if (self && !self->m_gone && !self->m_covered && !self->m_paused) self->m_service->resume();
    }, this);
    // Fills the rows at once from what is already there, without waiting for the feed; the channel
    // row needs only the playlist.
    build();
}

void SportsScreenState::dispose() {
    if (m_gone) return;
    // Set before anything is torn down, so that whatever the steps below set off already finds the
    // screen ended.
    m_gone = true;
    if (auto *app = QCoreApplication::instance()) disconnect(app, nullptr, this, nullptr);
    if (m_service) {
        disconnect(m_service, nullptr, this, nullptr);
        m_service->dispose();
    }
    // Waiting guide requests are dropped. Those already running finish by themselves, and
    // fetchGuide() then discards their rows.
    m_queue.clear();
}

void SportsScreenState::rebuild() {
    if (!m_gone) build();
}

// Covering and pausing are separate reasons to suspend. If the application is paused while a page
// covers the screen, both have to end before the service resumes: appResumed() leaves it suspended
// while covered, and coverPopped() while paused.
void SportsScreenState::coverPushed() {
    if (m_gone) return;
    m_covered = true;
    if (m_service) m_service->suspend();
}

void SportsScreenState::coverPopped() {
    if (m_gone) return;
    m_covered = false;
    if (m_service && !m_paused) m_service->resume();
    // While covered, build() asks for no guides, so this build requests those of channels that
    // appeared meanwhile.
    build();
}

void SportsScreenState::appPaused() {
    if (m_gone) return;
    m_paused = true;
    if (m_service) m_service->suspend();
}

void SportsScreenState::appResumed() {
    if (m_gone) return;
    m_paused = false;
    if (m_service && !m_covered) m_service->resume();
}

// Returns a reference either to the memoised list, whose content the next call may replace, or to
// a static empty list when there is no catalog. A caller that keeps it while other code runs needs
// a copy, as build() takes.
const QList<LiveGroupPtr> &SportsScreenState::sportsChannelList() {
    static const QList<LiveGroupPtr> none;
    const std::shared_ptr<Catalog> catalog = m_env.catalog ? m_env.catalog() : nullptr;
    if (!catalog) return none;
    return m_channels.get(m_env.build ? m_env.build() : nullptr, catalog->liveCats(),
                          m_env.profileId ? m_env.profileId() : QStringLiteral("main"),
                          m_env.filters ? m_env.filters() : SportsFilters{});
}

QList<SportsMatch> SportsScreenState::dayList() const {
    QList<SportsMatch> out;
    if (!m_service || !m_service->home()) return out;
    QSet<QString> seen;
    // The live list goes first, so a match in both lists keeps its live entry. Live A, B and today
    // B, C give A, B, C.
    for (const auto *list : {&m_service->home()->live, &m_service->home()->today})
        for (const SportsMatch &m : *list) {
            if (seen.contains(m.id)) continue;
            seen.insert(m.id);
            out.append(m);
        }
    return out;
}

QList<SportsMatch> SportsScreenState::upcomingList() const {
    return m_service && m_service->home() ? m_service->home()->upcoming : QList<SportsMatch>();
}

// Picks in order: the selected match if the feed still has it, the first live match of the day,
// then the first match of all, day before upcoming. A selection that left the feed is not cleared,
// so it becomes the hero again if the match returns.
std::optional<SportsMatch> SportsScreenState::heroMatch() const {
    const QList<SportsMatch> day = dayList();
    const QList<SportsMatch> all = day + upcomingList();
    if (m_selected)
        for (const SportsMatch &m : all)
            if (m.id == *m_selected) return m;
    for (const SportsMatch &m : day)
        if (m.isLive()) return m;
    if (!all.isEmpty()) return all.first();
    return std::nullopt;
}

// Works the channels out afresh on every call with the filters of that moment, which is what lets
// matchAction() check a choice again after its dialog.
QList<LiveGroupPtr> SportsScreenState::matches(const QStringList &broadcasts) const {
    // Stands in when there is no build, since sportsChannels() takes a reference; it is static and
    // const, so one empty build serves all calls.
    static const LiveBuild empty;
    const LiveBuildPtr build = m_env.build ? m_env.build() : nullptr;
    const SportsFilters f = m_env.filters ? m_env.filters() : SportsFilters{};
    return sportsChannels(broadcasts, build ? *build : empty, f.adultIds, f.unlocked, f.hiddenIds, f.kids,
                          m_env.qualityTags ? m_env.qualityTags() : QStringList());
}

// The live detail describes the moment it was fetched, so with stale data the match's date is
// shown instead.
QString SportsScreenState::detailText(const SportsMatch &m, bool stale) const {
    if (m.isLive() && !m.statusDetail.isEmpty() && !stale) return m.statusDetail;
    return matchDate(m);
}

QVariantMap SportsScreenState::matchCard(const SportsMatch &m, bool stale) const {
    const auto team = [](const SportsTeam &tm, const std::optional<double> &score, const std::optional<double> &other) {
        const QString name = teamName(tm);
        return QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("logo"), tm.logo},
                           {QStringLiteral("initials"), channelInitials(tm.name.isEmpty() ? name : tm.name)},
                           {QStringLiteral("score"), scoreText(score)},
                           {QStringLiteral("lead"), score && other && *score > *other}};
    };
    const bool live = m.isLive();
    const QString label = teamName(m.home) + QStringLiteral(" × ") + teamName(m.away);
    return {{QStringLiteral("id"), m.id},
            {QStringLiteral("league"), leagueName(m.league)},
            {QStringLiteral("status"), live && stale ? t("sports_stale") : ::tr(m.statusKey())},
            {QStringLiteral("lit"), live && !stale},
            {QStringLiteral("home"), team(m.home, m.homeScore, m.awayScore)},
            {QStringLiteral("away"), team(m.away, m.awayScore, m.homeScore)},
            {QStringLiteral("detail"), detailText(m, stale)},
            {QStringLiteral("broadcasts"),
             m.broadcasts.isEmpty() ? t("sports_info") : m.broadcasts.join(QStringLiteral(" · "))},
            {QStringLiteral("label"), label}};
}

// The category and number come from the group's first stream, the guide from its best one, the
// same stream whose id want() requests and fetchGuide() stores under.
QVariantMap SportsScreenState::channelCard(const LiveGroupPtr &g, const QDateTime &now) const {
    QString category;
    if (const std::shared_ptr<Catalog> catalog = m_env.catalog ? m_env.catalog() : nullptr;
        catalog && catalog->liveCats())
        for (const Category &c : *catalog->liveCats())
            if (c.id == g->first().categoryId) {
                category = c.name;
                break;
            }
    // value() gives an empty list for a channel whose guide was not asked for, has not arrived or
    // failed, so all three show the "no guide" text.
    const std::optional<EpgItem> on = nowAndNext(m_guide.value(g->best().streamId), now).now;
    QVariantMap m{{QStringLiteral("key"), g->key},
                  {QStringLiteral("name"), g->name},
                  {QStringLiteral("icon"), g->icon},
                  {QStringLiteral("initials"), channelInitials(g->name)},
                  {QStringLiteral("num"), g->first().num},
                  {QStringLiteral("category"), category.toUpper()},
                  {QStringLiteral("now"), on ? on->title() : t("fl_quno_no_guide")},
                  {QStringLiteral("hasNow"), bool(on)},
                  {QStringLiteral("progress"), on ? on->progress(now) : 0.0}};
    // "left" exists only when a programme is on, so the view has to look at "hasNow" first. The
    // difference is in milliseconds.
    if (on) m.insert(QStringLiteral("left"), formatLeft(on->end().toMSecsSinceEpoch() - now.toMSecsSinceEpoch()));
    return m;
}

void SportsScreenState::build() {
    // A copy, not a reference: want() may start requests, and a coroutine that ends at once calls
    // build() again, which can replace the memoised list during the loop.
    const QList<LiveGroupPtr> channels = sportsChannelList();
    // Only the first 20 channels get a guide, though the row can hold 40. Calling this on every
    // build is cheap, as want() skips streams it has already asked for.
    if (!m_covered)
        for (int i = 0; i < channels.size() && i < kGuideChannels; ++i) want(channels[i]);
    // Starting requests runs other code, which may have ended the screen.
    if (m_gone) return;
    const bool isStale = stale();
    const auto card = [this, isStale](const SportsMatch &m) { return matchCard(m, isStale); };
    QList<SportsMatch> live, rest;
    // The match's own state decides the row, not the feed list it came from: one in the live list
    // that is no longer live goes to the day's schedule.
    for (const SportsMatch &m : dayList()) (m.isLive() ? live : rest).append(m);
    m_live.setCards(keyedCards(live, card));
    m_day.setCards(keyedCards(rest, card));
    m_upcoming.setCards(keyedCards(upcomingList(), card));
    // One time for all channel cards, so their progress and remaining minutes agree with each
    // other.
    const QDateTime now = Clock::get().now().toLocalTime();
    QList<SportsCard> cards;
    for (const LiveGroupPtr &g : channels)
        cards.append({QStringLiteral("sports-channel-") + g->key, channelCard(g, now)});
    m_channelCards.setCards(std::move(cards));
    emit changed();
    // The hero has a signal of its own because focus moves change it alone; new feed data can
    // change it too, so both are emitted here.
    emit heroChanged();
}

QString SportsScreenState::liveTitle() const { return stale() ? t("sports_stale_games") : t("fl_quno_live_now"); }

QString SportsScreenState::dayTitle() const { return m_league.isEmpty() ? t("sports_schedule") : m_league; }

// Stays false until a first home feed has arrived, so an empty feed is not confused with one still
// loading. Fight events count as content as well.
bool SportsScreenState::showEmpty() const {
    return m_service && m_service->home() && dayList().isEmpty() && upcomingList().isEmpty() &&
           m_service->ufcEvents().isEmpty();
}

QVariantList SportsScreenState::fightCards() const {
    QVariantList out;
    if (!m_service) return out;
    for (const SportsUfcEvent &e : m_service->ufcEvents()) {
        const QString when = e.date ? DateText::shortDate(*e.date) + QStringLiteral(" · ") + DateText::time(*e.date)
                                    : t("sports_no_time");
        out.append(QVariantMap{{QStringLiteral("name"), e.name},
                               {QStringLiteral("when"), when},
                               {QStringLiteral("fights"), e.fights}});
    }
    return out;
}

QString SportsScreenState::kicker() const { return m_league.isEmpty() ? t("fl_quno_sports") : m_league.toUpper(); }

// Empty before the first feed. Otherwise it gives the time of the fetch, not of the matches, with
// the stale notice in front when it applies.
QString SportsScreenState::statusLine() const {
    if (!m_service || !m_service->home()) return {};
    const auto &at = m_service->home()->fetchedAt;
    const QString when = at ? DateText::shortDate(*at) + u' ' + DateText::time(*at) : t("sports_time_unknown");
    return (stale() ? t("sports_stale") + QStringLiteral(" · ") : QString()) +
           ::tr(QStringLiteral("sports_updated"), {{QStringLiteral("time"), when}});
}

QString SportsScreenState::errorText() const {
    return m_service && m_service->lastError() ? sportsError(*m_service->lastError()) : QString();
}

QVariantMap SportsScreenState::hero() const {
    const std::optional<SportsMatch> m = heroMatch();
    if (!m) return {};
    const bool isStale = stale();
    // Starts from the same card the rows use and adds three texts, so the hero and its row card
    // agree on status, scores and names.
    QVariantMap card = matchCard(*m, isStale);
    card.insert(QStringLiteral("orbit"), leagueName(m->league) + QStringLiteral("  ✦  ") + teamName(m->home) +
                                             QStringLiteral("  ✦  ") + teamName(m->away));
    card.insert(QStringLiteral("scoreLine"), scoreText(m->homeScore) + QStringLiteral(" – ") + scoreText(m->awayScore));
    // The detail leads and each broadcaster follows as its own part: with X and Y the line reads
    // "detail · X · Y".
    card.insert(QStringLiteral("line"),
                (QStringList{detailText(*m, isStale)} + m->broadcasts).join(QStringLiteral(" · ")));
    return card;
}

void SportsScreenState::focusMatch(const QString &id) {
    // An unset selection equals no id, so the first focus always passes; focusing the same match
    // again emits nothing.
    if (m_gone || m_selected == id) return;
    m_selected = id;
    // Only the hero is announced: the rows do not depend on the selection, so moving the focus
    // needs no build().
    emit heroChanged();
}

void SportsScreenState::selectMatch(const QString &id, QQuickItem *context) {
    if (m_gone) return;
    focusMatch(id);
    // The id is looked up in the current lists, since the feed may have changed after the card was
    // drawn; if it is gone, no dialog opens.
    for (const SportsMatch &m : dayList() + upcomingList())
        if (m.id == id) {
            // matchAction() takes the match by value, so its copy outlives this temporary list
            // while the dialog is open.
            runDetached(matchAction(m, context), kPlace);
            return;
        }
}

void SportsScreenState::watchHero(QQuickItem *context) {
    if (m_gone) return;
    if (const auto m = heroMatch()) runDetached(matchAction(*m, context), kPlace);
}

void SportsScreenState::openLeagues(QQuickItem *context) {
    if (!m_gone) runDetached(competitions(context), kPlace);
}

void SportsScreenState::openPlaylist(QQuickItem *context) {
    if (m_gone) return;
    // The hook replaces the navigation entirely, so the screen can run without a shell.
    if (m_env.goLive) m_env.goLive(context);
    else goSection(context, Section::sports, Section::live);
}

void SportsScreenState::refresh() {
    if (!m_gone && m_service && m_service->canRefresh()) runDetached(m_service->refresh(), kPlace);
}

void SportsScreenState::showAll() {
    if (m_gone || !m_service) return;
    m_league.clear();
    m_selected.reset();
    // Built before the request goes out, so the league title goes away and the default hero
    // returns at once; the matches follow when the service reports a change.
    build();
    runDetached(m_service->select({{"op", "home"}}), kPlace);
}

void SportsScreenState::openChannel(const QString &key, QQuickItem *context) {
    if (m_gone) return;
    // Searches the list with the present filters, so a key from an older card does nothing once
    // its channel is hidden, locked or gone.
    for (const LiveGroupPtr &g : sportsChannelList())
        if (g->key == key) {
            openLiveKey(key, context);
            return;
        }
}

void SportsScreenState::openLiveKey(const QString &key, QQuickItem *context) {
    if (m_env.openLive) m_env.openLive(key, context);
    else runDetached(::openLive(context, key), kPlace);
}

// Shows the dialog with one button per matching channel and awaits the answer. Both the state and
// the item that opened it can be destroyed meanwhile, hence the two guarded pointers.
QCoro::Task<> SportsScreenState::matchAction(SportsMatch match, QQuickItem *context) {
    QPointer<SportsScreenState> self(this);
    QPointer<QQuickItem> where(context);
    QVariantList buttons;
    for (const LiveGroupPtr &g : matches(match.broadcasts))
        buttons.append(QVariantMap{
            {QStringLiteral("key"), g->key},
            {QStringLiteral("label"), ::tr(QStringLiteral("sports_open_channel"), {{QStringLiteral("name"), g->name}})}});
    DialogRequest request;
    request.name = QStringLiteral("where-to-watch");
    request.source = QUrl(QStringLiteral("qrc:/Quno/Screens/Sports/WhereToWatchDialog.qml"));
    request.width = 760;
    request.properties = {
        {QStringLiteral("title"), teamName(match.home) + QStringLiteral(" × ") + teamName(match.away)},
        {QStringLiteral("broadcasts"),
         match.broadcasts.isEmpty() ? t("sports_no_broadcasts") : match.broadcasts.join(QStringLiteral(" · "))},
        {QStringLiteral("noChannel"), buttons.isEmpty()},
        {QStringLiteral("channels"), buttons}};
    const QVariant answer = co_await showV2Dialog(std::move(request));
    // The guard is tested first, because reading m_gone of a destroyed state would be invalid.
    if (!self || m_gone) co_return;
    // Only a string counts as a choice; closing the dialog with any other answer gives an empty
    // key and ends here.
    const QString key = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
    if (key.isEmpty()) co_return;
    // Checked again: the channel may have gone or become forbidden meanwhile.
    for (const LiveGroupPtr &g : matches(match.broadcasts))
        if (g->key == key) {
            openLiveKey(key, where);
            co_return;
        }
}

QCoro::Task<> SportsScreenState::competitions(QQuickItem *context) {
    Q_UNUSED(context);
    if (!m_service) co_return;
    QPointer<SportsScreenState> self(this);
    // The results of an earlier opening are cleared and announced before the dialog exists, so it
    // starts in the pending state and not with old entries.
    m_leaguesPending = true;
    m_leagueEntries.clear();
    m_leaguesError.clear();
    emit leaguesChanged();
    // Asked once as the dialog opens; the dialog shows it when it comes.
    auto load = [](QPointer<SportsScreenState> s) -> QCoro::Task<> {
        // The state comes in as a parameter, which the coroutine keeps in its own frame. A capture
        // would live in the lambda object, which is gone if the dialog closes before the answer
        // arrives.
        const std::optional<nlohmann::ordered_json> lists = co_await s->m_service->leagues();
        if (!s || s->m_gone) co_return;
        s->m_leaguesPending = false;
        if (!lists) {
            // The service's own error is preferred; the general text serves when it gave no answer
            // and no reason.
            s->m_leaguesError = s->m_service->lastError() ? sportsError(*s->m_service->lastError())
                                                          : t("sports_leagues_unavailable");
        } else {
            // Fixes the order of the entries: football, then nba, then ufc. A list that is absent
            // or not an array is skipped and the others still show.
            for (const char *list : {"football", "nba", "ufc"}) {
                const auto it = lists->find(list);
                if (it == lists->end() || !it->is_array()) continue;
                for (const auto &e : *it) {
                    // The checks stand before the get() calls below, which throw on a value of
                    // another type; one malformed entry is left out without losing the rest.
                    if (!e.is_object() || !e.contains("slug") || !e.contains("name") || !e["slug"].is_string() ||
                        !e["name"].is_string())
                        continue;
                    const QString name = QString::fromStdString(e["name"].get<std::string>());
                    s->m_leagueEntries.append(QVariantMap{
                        {QStringLiteral("list"), QString::fromLatin1(list)},
                        {QStringLiteral("slug"), QString::fromStdString(e["slug"].get<std::string>())},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("label"), name + QStringLiteral(" · ") + t("sports_view_games")}});
                }
            }
        }
        emit s->leaguesChanged();
    };
    // Runs beside the dialog, not before it: the dialog opens at once and reads the entries from
    // the state when leaguesChanged arrives.
    runDetached(load(self), kPlace);
    DialogRequest request;
    request.name = QStringLiteral("leagues");
    request.source = QUrl(QStringLiteral("qrc:/Quno/Screens/Sports/LeaguesDialog.qml"));
    request.width = 600;
    request.properties = {{QStringLiteral("state"), QVariant::fromValue<QObject *>(this)}};
    const QVariant answer = co_await showV2Dialog(std::move(request));
    if (!self || m_gone) co_return;
    // An answer that is not a map, such as that of a dismissed dialog, becomes an empty map and
    // leaves the feed as it is.
    const QVariantMap entry = answer.toMap();
    if (!entry.isEmpty())
        pickLeague(entry.value(QStringLiteral("list")).toString(), entry.value(QStringLiteral("slug")).toString(),
                   entry.value(QStringLiteral("name")).toString());
}

// Each list has its own query, and only football uses the slug, with a range of the next 7 days.
// An unknown list returns before anything is changed, so the title cannot name a league that was
// not requested.
void SportsScreenState::pickLeague(const QString &list, const QString &slug, const QString &name) {
    if (m_gone || !m_service) return;
    nlohmann::ordered_json query;
    if (list == QLatin1String("football"))
        query = {{"op", "football.matches"}, {"league", slug.toStdString()}, {"range", "upcoming"}, {"days", 7}};
    else if (list == QLatin1String("nba"))
        query = {{"op", "nba.games"}};
    else if (list == QLatin1String("ufc"))
        query = {{"op", "ufc.events"}};
    else
        return;
    m_league = name;
    // Shows the league's name at once, over the matches still held, while the request below runs.
    build();
    runDetached(m_service->select(std::move(query)), kPlace);
}

void SportsScreenState::want(const LiveGroupPtr &group) {
    const LiveStream &best = group->best();
    // Streams without an id or a guide channel are never asked for. The id is recorded before the
    // request, so repeated builds do not queue it twice, and a failed one stays recorded.
    if (best.streamId.isEmpty() || best.epgChannelId.isEmpty() || m_requested.contains(best.streamId)) return;
    m_requested.insert(best.streamId);
    m_queue.append(group);
    pump();
}

// Keeps at most 3 requests running. With 20 channels waiting, 3 start and 17 stay queued; each one
// that ends calls pump() again and frees a place for the next.
void SportsScreenState::pump() {
    if (m_gone || !m_env.hasClient || !m_env.hasClient() || !m_env.shortEpg) return;
    while (m_inFlight < kInFlightMax && !m_queue.isEmpty()) {
        // Counted before the start, because the coroutine runs at once up to its first wait and
        // may even finish and lower the count inside this call.
        ++m_inFlight;
        runDetached(fetchGuide(m_queue.takeFirst()), kPlace);
    }
}

// Takes the group by value, so the shared pointer stays valid across the wait even if the channel
// list is replaced.
QCoro::Task<> SportsScreenState::fetchGuide(LiveGroupPtr group) {
    QPointer<SportsScreenState> self(this);
    const QString id = group->best().streamId;
    try {
        const auto rows = co_await m_env.shortEpg(id, kGuideLimit);
        // The offset is read when the rows arrive; without a hook it is 0. Rows for an ended
        // screen are dropped.
        if (self && !m_gone) m_guide.insert(id, EpgItem::parseList(rows, m_env.clockOffset ? m_env.clockOffset() : 0));
    } catch (...) {
        // Not asked again while the screen lives.
    }
    if (!self) co_return;
    // Lowered after success and failure alike; otherwise three failures would use up all places
    // and stop the queue for good.
    --m_inFlight;
    if (m_gone) co_return;
    // Puts the new guide on its card and may queue further channels; pump() then fills the place
    // just freed.
    build();
    pump();
}
