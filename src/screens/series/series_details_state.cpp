/*
 * Loads a series' seasons and episodes and turns them, with the watch history and the catalogue,
 * into what the details page shows. A load stores the info, picks the resume point's season and
 * calls rebuild, which derives the texts and lists again from the item, the info and the
 * preferences. A failed load sets a flag instead, which puts a retry line on the page until retry
 * clears it and loads again. Play actions build a request for a season and episode index and hand
 * it to the environment's player.
 */
#include "screens/series/series_details_state.h"

#include "base/app_log.h"
#include "base/clock.h"
#include "base/tasks.h"
#include "prefs/app_prefs.h"
#include "provider/related_titles.h"
#include "provider/titles.h"
#include "provider/xtream_client.h"
#include "screens/series/episode_display.h"
#include "ui/kit/content_labels.h"
#include "ui/kit/details_text.h"
#include "ui/kit/ui_strings.h"

#include <QPointer>
#include <QVariantMap>

// The base class is initialised before the members, so it reads the id, name and rating while the
// item is still whole; only then is it moved into m_item.
SeriesDetailsState::SeriesDetailsState(SeriesItem item, DetailsEnv env, QObject *parent)
    : DetailsState(std::move(env), QStringLiteral("series"), item.seriesId, item.name, item.rating, parent),
      m_item(std::move(item)) {
    connect(&Strings::instance(), &Strings::langChanged, this, &SeriesDetailsState::rebuild);
    // Fills the page from the catalogue item alone, so there is something to show before any
    // provider answer.
    rebuild();
}

SeriesDetailsState::~SeriesDetailsState() {
    // Called here because the override of disposed() can't be reached from the base destructor.
    // The route also calls dispose when popped, so it can run twice for one page.
    dispose();
}

void SeriesDetailsState::runLoad() {
    runDetached(load(), QStringLiteral("series_details"));
}

void SeriesDetailsState::fail(const QString &text) {
    if (m_env.log) m_env.log->add(QStringLiteral("load_error"), text, std::nullopt, QStringLiteral("series_info"));
}

QCoro::Task<> SeriesDetailsState::load() {
    QPointer<SeriesDetailsState> self(this);
    // Without a client nothing is requested and failed stays false: the page goes on with the info
    // made from a null reply and offers no retry.
    const std::shared_ptr<const XtreamClient> client = m_env.client ? m_env.client() : nullptr;
    Json reply;
    bool failed = false;
    if (client) {
        try {
            reply = co_await client->seriesInfo(m_item.seriesId);
            if (!reply.is_object()) {
                failed = true;
                if (self) self->fail(QStringLiteral("seriesInfo: not a series answer"));
            }
        } catch (...) {
            failed = true;
            if (self) self->fail(QStringLiteral("seriesInfo: ") + describeException(std::current_exception()));
        }
    }
    // The page may have been closed or destroyed during the request, so no member is touched
    // before this test.
    if (!self || !self->m_shown) co_return;
    if (failed) {
        m_failed = true;
        rebuild();
        // The retry line has only just been added by rebuild, so the focus is asked for one frame
        // later, and only if the failure still stands by then.
        Clock::get().afterNextFrame([self] {
            if (self && self->m_shown && self->m_failed) emit self->focusRetryRequested();
        }, this);
        co_return;
    }
    auto info = std::make_shared<const SeriesInfo>(SeriesInfo::fromJson(reply));
    m_info = info;
    const auto resume = m_env.prefs ? seriesResume(*m_env.prefs, m_item.seriesId, *info) : std::nullopt;
    // The season is taken from the resume point only here, when the info arrives. Later rebuilds
    // keep the viewer's own choice of tab.
    m_season = resume ? resume->season : 0;
    rebuild();
    syncPreload();
}

void SeriesDetailsState::retry() {
    // Clearing m_failed below also blocks a second press: until the new load fails in turn,
    // another call returns here.
    if (!m_failed || m_disposed) return;
    m_failed = false;
    rebuild();
    QPointer<SeriesDetailsState> self(this);
    Clock::get().afterNextFrame([self] {
        if (self && self->m_shown) emit self->focusWatchRequested();
    }, this);
    runDetached(load(), QStringLiteral("series_details"));
}

QString SeriesDetailsState::fallbackImage() const {
    return !m_item.backdropPath.isEmpty() ? m_item.backdropPath : m_item.cover;
}

void SeriesDetailsState::rebuild() {
    // Language and session changes can still arrive after the page has ended.
    if (m_disposed) return;
    const QString yearText = readName();
    m_metaTexts.clear();
    if (!yearText.isEmpty()) m_metaTexts << yearText;

    const int seasons = m_info ? int(m_info->seasons.size()) : 0;
    QStringList kicker{::tr(QStringLiteral("fl_series_one"))};
    if (seasons == 1) kicker << ::tr(QStringLiteral("season_count_1"));
    else if (seasons > 1) kicker << ::tr(QStringLiteral("seasons_count"), {{QStringLiteral("n"), seasons}});
    m_kicker = kicker.join(QStringLiteral(" · "));

    m_resume.reset();
    readFavorite();
    if (m_env.prefs && m_info) m_resume = seriesResume(*m_env.prefs, m_item.seriesId, *m_info);
    if (m_info && !m_info->backdrop.isEmpty()) m_backdrop = m_info->backdrop;
    else m_backdrop = fallbackImage();
    // The catalogue item's own text wins, and the loaded info only fills gaps. The director and
    // cast below follow the same rule, each on its own.
    m_plot = !m_item.plot.isEmpty() ? m_item.plot : m_info ? m_info->plot : QString();
    setCredits(!m_item.director.isEmpty() ? m_item.director : m_info ? m_info->director : QString(),
               !m_item.cast.isEmpty() ? m_item.cast : m_info ? m_info->cast : QString());

    // A resume point exists only together with the info, and its season and episode are indexes
    // into that info's lists, not the numbers shown to the viewer.
    if (m_resume) {
        const Season &s = m_info->seasons[m_resume->season];
        m_primaryLabel = ::tr(QStringLiteral("continue_ep"),
                              {{QStringLiteral("ep"), episodeLabel(s.number, s.episodes[m_resume->episode].number)}});
    } else if (seasons > 0) {
        const Season &s = m_info->seasons.first();
        m_primaryLabel =
            ::tr(QStringLiteral("watch_ep"), {{QStringLiteral("ep"), episodeLabel(s.number, s.episodes.first().number)}});
    } else {
        m_primaryLabel = ::tr(QStringLiteral("watch"));
    }
    // Keeps the shown season inside the list: index 3 with two seasons becomes 1, and with no
    // seasons it becomes 0. The episode list below relies on this.
    if (m_season >= seasons) m_season = qMax(0, seasons - 1);

    const std::shared_ptr<Catalog> catalog = m_env.catalog ? m_env.catalog() : nullptr;
    const bool related =
        catalog && updateRelated(m_related, m_item, catalog->series(), catalog->seriesCats(), &seriesFields);
    QStringList middle;
    if (m_failed) middle << QStringLiteral("retry");
    if (episodesShown()) middle << QStringLiteral("seasons") << QStringLiteral("episodes");
    setLineOrder(related, !versions().empty(), !similar().empty(), middle);
    // The lists first: a new season's row is made on `changed` and finds its episodes.
    publishLists(m_related, &SeriesItem::cover);
    publishEpisodes();
    emit changed();
}

void SeriesDetailsState::publishEpisodes() {
    // Rows are stored and signalled only when they differ, so a rebuild for another reason, such
    // as a changed favourite, doesn't disturb the tabs or the cards.
    if (QStringList seasons = buildSeasons(); seasons != m_seasonList) {
        m_seasonList = std::move(seasons);
        emit seasonsChanged();
    }
    const QVariantList episodes = buildEpisodes();
    if (episodes != m_episodeList) {
        QList<KeyedList::Row> rows;
        for (const QVariant &e : episodes) {
            const QVariantMap m = e.toMap();
            rows.append({m.value(QStringLiteral("id")).toString(), m});
        }
        m_episodeRows.setRows(std::move(rows));
        m_episodeList = episodes;
        emit episodesChanged();
    }
}

QStringList SeriesDetailsState::buildSeasons() const {
    QStringList out;
    if (!m_info) return out;
    for (const Season &s : m_info->seasons) out << ::tr(QStringLiteral("season_n"), {{QStringLiteral("n"), s.number}});
    return out;
}

QVariantList SeriesDetailsState::buildEpisodes() const {
    QVariantList out;
    // Past this line the info is loaded and has a season, and rebuild has already bounded
    // m_season, so the index below is valid.
    if (!episodesShown()) return out;
    const Season &s = m_info->seasons[m_season];
    for (const Episode &e : s.episodes) {
        const auto mark = m_env.prefs ? episodeMarkOf(*m_env.prefs, m_item.seriesId, e.id) : std::nullopt;
        const EpisodeDisplay d = episodeDisplay(e, mark, fallbackImage());
        out << QVariantMap{{"id", e.id},
                           {"number", e.number},
                           {"badge", episodeBadge(e.number)},
                           {"title", d.title},
                           {"meta", d.meta},
                           {"plot", e.plot},
                           {"image", d.image},
                           {"progress", d.progress ? *d.progress : -1.0},
                           {"watched", d.watched}};
    }
    return out;
}

int SeriesDetailsState::initialEpisode() const {
    // Points at the resume episode only while its own season is shown and nothing has been played
    // from the row. With a resume point at season 1, episode 4, showing season 1 gives 4 and
    // showing season 0 gives 0.
    return m_resume && m_resume->season == m_season && !m_episodePlayed ? m_resume->episode : 0;
}

int SeriesDetailsState::preferEpisode() const {
    // The same test as initialEpisode, but with -1 for no preference, since 0 would name the first
    // episode.
    return m_resume && m_resume->season == m_season && !m_episodePlayed ? m_resume->episode : -1;
}

EpisodeSeries SeriesDetailsState::series() const {
    EpisodeSeries s;
    s.client = m_env.client ? m_env.client() : nullptr;
    s.info = m_info;
    s.seriesId = m_item.seriesId;
    s.name = m_item.name;
    s.cover = m_item.cover;
    s.prefs = m_env.prefs;
    return s;
}

std::optional<PlayRequest> SeriesDetailsState::request(int season, int episode, bool ask,
                                                       std::optional<qint64> startMs) const {
    if (!m_info) return std::nullopt;
    return episodeRequest(series(), season, episode, startMs, ask);
}

void SeriesDetailsState::playPrimary() {
    if (!m_info) return;
    if (m_resume) {
        // Continues at the saved position with `ask` off, whereas playEpisode starts at 0 with
        // `ask` on.
        if (auto r = request(m_resume->season, m_resume->episode, false, m_resume->posMs); r && m_env.openPlayer)
            m_env.openPlayer(std::move(*r));
        return;
    }
    if (hasSeasons()) playEpisode(0, 0);
}

void SeriesDetailsState::playFromRow(int episode) {
    // Stays set as long as the page lives, so the row no longer steers back to the resume point
    // once the viewer has picked an episode from it.
    m_episodePlayed = true;
    playEpisode(m_season, episode);
}

void SeriesDetailsState::playEpisode(int season, int episode) {
    if (auto r = request(season, episode, true, 0); r && m_env.openPlayer) m_env.openPlayer(std::move(*r));
}

void SeriesDetailsState::selectSeason(int season) {
    // Moving the focus onto the tab already shown ends here and costs no rebuild.
    if (!hasSeasons() || season < 0 || season >= m_info->seasons.size() || season == m_season) return;
    m_season = season;
    rebuild();
}

void SeriesDetailsState::openRelated(int index, bool version) {
    openAt(version ? versions() : similar(), index, m_env.openSeries, version);
}

void SeriesDetailsState::syncPreload() {
    if (!m_buttonsFocused || !hasSeasons() || m_disposed) return;
    // Prepares the episode the primary button would start: the resume point at its position, else
    // the first episode of the first season. Nothing is prepared while the focus is away from the
    // buttons.
    const auto r = m_resume ? request(m_resume->season, m_resume->episode, false, m_resume->posMs) : request(0, 0);
    if (r) preload().focus(r->url(), r->posMs());
}

void SeriesDetailsState::disposed() {
    m_related.dispose();
}
