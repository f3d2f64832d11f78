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

SeriesDetailsState::SeriesDetailsState(SeriesItem item, DetailsEnv env, QObject *parent)
    : QObject(parent), m_item(std::move(item)), m_env(std::move(env)) {
    connect(&Strings::instance(), &Strings::langChanged, this, &SeriesDetailsState::rebuild);
    rebuild();
}

SeriesDetailsState::~SeriesDetailsState() {
    dispose();
}

void SeriesDetailsState::start() {
    if (m_started) return;
    m_started = true;
    m_shown = true;
    runDetached(load(), QStringLiteral("series_details"));
}

void SeriesDetailsState::fail(const QString &text) {
    if (m_env.log) m_env.log->add(QStringLiteral("load_error"), text, std::nullopt, QStringLiteral("series_info"));
}

QCoro::Task<> SeriesDetailsState::load() {
    QPointer<SeriesDetailsState> self(this);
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
    if (!self || !self->m_shown) co_return;
    if (failed) {
        m_failed = true;
        rebuild();
        Clock::get().afterNextFrame([self] {
            if (self && self->m_shown && self->m_failed) emit self->focusRetryRequested();
        }, this);
        co_return;
    }
    auto info = std::make_shared<const SeriesInfo>(SeriesInfo::fromJson(reply));
    m_info = info;
    const auto resume = m_env.prefs ? seriesResume(*m_env.prefs, m_item.seriesId, *info) : std::nullopt;
    m_season = resume ? resume->season : 0;
    rebuild();
    syncPreload();
}

void SeriesDetailsState::retry() {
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
    if (m_disposed) return;
    const auto [named, yearText] = splitYear(m_item.name);
    const auto [tags, base] = versionTags(named);
    m_title = base;
    m_tags.clear();
    for (const QString &t : tags) m_tags << versionLabel(t);
    m_metaTexts.clear();
    if (!yearText.isEmpty()) m_metaTexts << yearText;

    const int seasons = m_info ? int(m_info->seasons.size()) : 0;
    QStringList kicker{::tr(QStringLiteral("fl_series_one"))};
    if (seasons == 1) kicker << ::tr(QStringLiteral("season_count_1"));
    else if (seasons > 1) kicker << ::tr(QStringLiteral("seasons_count"), {{QStringLiteral("n"), seasons}});
    m_kicker = kicker.join(QStringLiteral(" · "));

    m_resume.reset();
    m_favorite = false;
    if (m_env.prefs) {
        if (m_info) m_resume = seriesResume(*m_env.prefs, m_item.seriesId, *m_info);
        m_favorite = m_env.prefs->isFavorite(QStringLiteral("series"), m_item.seriesId);
    }
    if (m_info && !m_info->backdrop.isEmpty()) m_backdrop = m_info->backdrop;
    else m_backdrop = fallbackImage();
    m_plot = !m_item.plot.isEmpty() ? m_item.plot : m_info ? m_info->plot : QString();
    const QString director = !m_item.director.isEmpty() ? m_item.director : m_info ? m_info->director : QString();
    const QString cast = !m_item.cast.isEmpty() ? m_item.cast : m_info ? m_info->cast : QString();
    m_cast = creditNames(director, cast);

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
    if (m_season >= seasons) m_season = qMax(0, seasons - 1);

    const std::shared_ptr<Catalog> catalog = m_env.catalog ? m_env.catalog() : nullptr;
    const bool related = catalog && catalog->series() && catalog->seriesCats() && m_env.prefs;
    if (related) {
        QPointer<SeriesDetailsState> self(this);
        m_related.update(m_item, catalog->series(), catalog->seriesCats(), &seriesFields,
                         m_env.prefs->catalogOrder(QStringLiteral("series")),
                         m_env.prefs->hiddenCategories(QStringLiteral("series")), [self] {
                             if (self && self->m_shown) self->rebuild();
                         });
    }
    m_lineOrder = {QStringLiteral("buttons")};
    if (related && !versions().empty()) m_lineOrder << QStringLiteral("versions");
    if (!m_cast.isEmpty()) m_lineOrder << QStringLiteral("cast");
    if (m_failed) m_lineOrder << QStringLiteral("retry");
    if (episodesShown()) m_lineOrder << QStringLiteral("seasons") << QStringLiteral("episodes");
    if (related && !similar().empty()) m_lineOrder << QStringLiteral("similar");
    // The lists first: a new season's row is made on `changed` and finds its episodes.
    publishLists();
    emit changed();
}

void SeriesDetailsState::publishLists() {
    const auto set = [this](auto &held, auto value, void (SeriesDetailsState::*notify)()) {
        if (held == value) return;
        held = std::move(value);
        emit (this->*notify)();
    };
    set(m_versionList, buildVersions(), &SeriesDetailsState::versionsChanged);
    set(m_castList, buildCast(), &SeriesDetailsState::castChanged);
    set(m_similarList, buildSimilar(), &SeriesDetailsState::similarChanged);
    set(m_seasonList, buildSeasons(), &SeriesDetailsState::seasonsChanged);
    const QVariantList episodes = buildEpisodes();
    if (episodes != m_episodeList) {
        QList<KeyedList::Row> rows;
        for (const QVariant &e : episodes) {
            const QVariantMap m = e.toMap();
            rows.append({m.value(QStringLiteral("id")).toString(), m});
        }
        m_episodeRows.setRows(std::move(rows));
    }
    set(m_episodeList, episodes, &SeriesDetailsState::episodesChanged);
}

QStringList SeriesDetailsState::buildSeasons() const {
    QStringList out;
    if (!m_info) return out;
    for (const Season &s : m_info->seasons) out << ::tr(QStringLiteral("season_n"), {{QStringLiteral("n"), s.number}});
    return out;
}

QVariantList SeriesDetailsState::buildEpisodes() const {
    QVariantList out;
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
    return m_resume && m_resume->season == m_season && !m_episodePlayed ? m_resume->episode : 0;
}

int SeriesDetailsState::preferEpisode() const {
    return m_resume && m_resume->season == m_season && !m_episodePlayed ? m_resume->episode : -1;
}

QStringList SeriesDetailsState::buildVersions() const {
    QStringList out;
    if (!m_lineOrder.contains(QStringLiteral("versions"))) return out;
    for (const SeriesItem &v : versions()) out << versionText(v.name);
    return out;
}

QVariantList SeriesDetailsState::buildCast() const {
    QVariantList out;
    for (const CreditName &c : m_cast) out << QVariantMap{{"name", c.name}, {"director", c.director}};
    return out;
}

QVariantList SeriesDetailsState::buildSimilar() const {
    QVariantList out;
    if (!m_lineOrder.contains(QStringLiteral("similar"))) return out;
    for (const SeriesItem &v : similar())
        out << QVariantMap{{"image", v.cover}, {"name", splitYear(v.name).first}, {"rating", v.rating}};
    return out;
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
        if (auto r = request(m_resume->season, m_resume->episode, false, m_resume->posMs); r && m_env.openPlayer)
            m_env.openPlayer(std::move(*r));
        return;
    }
    if (hasSeasons()) playEpisode(0, 0);
}

void SeriesDetailsState::playFromRow(int episode) {
    m_episodePlayed = true;
    playEpisode(m_season, episode);
}

void SeriesDetailsState::playEpisode(int season, int episode) {
    if (auto r = request(season, episode, true, 0); r && m_env.openPlayer) m_env.openPlayer(std::move(*r));
}

void SeriesDetailsState::selectSeason(int season) {
    if (!hasSeasons() || season < 0 || season >= m_info->seasons.size() || season == m_season) return;
    m_season = season;
    rebuild();
}

void SeriesDetailsState::toggleFavorite() {
    if (!m_env.prefs) return;
    runDetached([](AppPrefs *prefs, QString id, std::function<void()> notify) -> QCoro::Task<> {
        co_await prefs->toggleFavorite(QStringLiteral("series"), id);
        if (notify) notify();
    }(m_env.prefs, m_item.seriesId, m_env.notify), QStringLiteral("favorite"));
}

void SeriesDetailsState::openVersion(int index) {
    const auto &v = versions();
    if (index < 0 || index >= int(v.size()) || !m_env.openSeries) return;
    m_env.openSeries(v[size_t(index)], true);
}

void SeriesDetailsState::openSimilar(int index) {
    const auto &s = similar();
    if (index < 0 || index >= int(s.size()) || !m_env.openSeries) return;
    m_env.openSeries(s[size_t(index)], false);
}

void SeriesDetailsState::openCast(int index) {
    if (index < 0 || index >= m_cast.size() || !m_env.openSearch) return;
    m_env.openSearch(m_cast[index].name);
}

VodPreload &SeriesDetailsState::preload() {
    if (!m_pre) {
        QPointer<SeriesDetailsState> self(this);
        m_pre = makeDetailsPreload(m_env, [self] { return self && self->m_shown; });
    }
    return *m_pre;
}

void SeriesDetailsState::buttonsFocus(bool has) {
    if (has == m_buttonsFocused) return;
    m_buttonsFocused = has;
    if (has) syncPreload();
    else preload().blur();
}

void SeriesDetailsState::syncPreload() {
    if (!m_buttonsFocused || !hasSeasons() || m_disposed) return;
    const auto r = m_resume ? request(m_resume->season, m_resume->episode, false, m_resume->posMs) : request(0, 0);
    if (r) preload().focus(r->url(), r->posMs());
}

void SeriesDetailsState::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_shown = false;
    m_related.dispose();
    if (m_pre) m_pre->cancel();
}
