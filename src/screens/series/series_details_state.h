#pragma once
// The series details page's state: the provider's series info with its
// seasons and episodes, the resume point from the watch history, the season
// shown, the episode requests (each with the lookup of the next episode), the
// other versions and similar series. The view draws the properties and hands
// back the viewer's choices.

#include "player/vod_preload.h"
#include "prefs/watch_history.h"
#include "provider/catalog.h"
#include "provider/details.h"
#include "provider/related_memo.h"
#include "ui/kit/keyed_list.h"
#include "session/episode_requests.h"
#include "session/play_request.h"
#include "ui/shell/details_env.h"
#include "ui/shell/details_state.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class SeriesDetailsState : public DetailsState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page's route")
    Q_PROPERTY(QString seriesId READ seriesId CONSTANT)
    Q_PROPERTY(QString fallbackImage READ fallbackImage NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool hasSeasons READ hasSeasons NOTIFY changed)
    Q_PROPERTY(bool episodesShown READ episodesShown NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(bool primaryInert READ primaryInert NOTIFY changed)
    // "Season {n}" per season.
    Q_PROPERTY(QStringList seasons READ seasonLabels NOTIFY seasonsChanged)
    // Index of the season the episode row shows.
    Q_PROPERTY(int season READ season NOTIFY changed)
    // {number, badge, title, meta, plot, image, progress (-1: none), watched} per episode of `season`.
    Q_PROPERTY(QVariantList episodes READ episodes NOTIFY episodesChanged)
    // The same episodes keyed by episode id, changed in place: the row keeps its cards.
    Q_PROPERTY(KeyedList *episodeList READ episodeList CONSTANT)
    Q_PROPERTY(int initialEpisode READ initialEpisode NOTIFY changed)
    // The episode moving down into the row lands on, or -1.
    Q_PROPERTY(int preferEpisode READ preferEpisode NOTIFY changed)

public:
    SeriesDetailsState(SeriesItem item, DetailsEnv env, QObject *parent = nullptr);
    ~SeriesDetailsState() override;

    const SeriesItem &item() const { return m_item; }
    QString seriesId() const { return m_item.seriesId; }
    QString fallbackImage() const;
    bool loading() const override { return !m_info && !m_failed; }
    bool failed() const { return m_failed; }
    bool hasSeasons() const { return m_info && !m_info->seasons.isEmpty(); }
    bool episodesShown() const { return !m_failed && hasSeasons(); }
    QString primaryLabel() const { return m_primaryLabel; }
    bool primaryInert() const { return !hasSeasons(); }
    QStringList seasonLabels() const { return m_seasonList; }
    int season() const { return m_season; }
    QVariantList episodes() const { return m_episodeList; }
    KeyedList *episodeList() { return &m_episodeRows; }
    int initialEpisode() const;
    int preferEpisode() const;

    const std::shared_ptr<const SeriesInfo> &info() const { return m_info; }
    const std::optional<SeriesResume> &resume() const { return m_resume; }
    const std::vector<SeriesItem> &versions() const { return m_related.versions(); }
    const std::vector<SeriesItem> &similar() const { return m_related.similar(); }
    bool episodePlayed() const { return m_episodePlayed; }
    // The request of an episode as this page builds it; none without the info,
    // a client or such an episode.
    std::optional<PlayRequest> request(int season, int episode, bool ask = false,
                                       std::optional<qint64> startMs = std::nullopt) const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void playPrimary();
    // An episode of the row (of `season`).
    Q_INVOKABLE void playFromRow(int episode);
    Q_INVOKABLE void playEpisode(int season, int episode);
    // A season tab gained the focus or was chosen.
    Q_INVOKABLE void selectSeason(int season);
    Q_INVOKABLE void rebuild() override;

signals:
    void episodesChanged();
    void seasonsChanged();
    // After a failed load: the retry button takes the focus.
    void focusRetryRequested();
    // After "Try again": the primary button takes the focus.
    void focusWatchRequested();

private:
    void runLoad() override;
    void openRelated(int index, bool version) override;
    void syncPreload() override;
    void disposed() override;
    QCoro::Task<> load();
    void fail(const QString &text);
    EpisodeSeries series() const;
    void publishEpisodes();
    QStringList buildSeasons() const;
    QVariantList buildEpisodes() const;

    SeriesItem m_item;
    std::shared_ptr<const SeriesInfo> m_info;
    int m_season = 0;
    bool m_episodePlayed = false;
    bool m_failed = false;
    Related<SeriesItem> m_related;

    QString m_primaryLabel;
    QStringList m_seasonList;
    QVariantList m_episodeList;
    KeyedList m_episodeRows;

    std::optional<SeriesResume> m_resume;
};
