#pragma once
// The home screen's state: its rows of cards (continue watching, live, the
// featured and the recently added titles), the hero that follows the focused
// card and fills in details art from the provider, the panel's messages shown
// when the screen opens, and what each card does when chosen. The view
// (HomeScreen.qml) draws the rows and hands in focus and choices.
//
// Costly inputs are kept across rebuilds: the history lookups while the
// catalogue lists and the history stay, the shelves while the shelf builder
// hands back the same object, the details art up to 400 titles per kind.

#include "live/live_build.h"
#include "prefs/watch_history.h"
#include "provider/catalog.h"
#include "provider/details.h"
#include "panel/home_shelf.h"
#include "ui/kit/keyed_list.h"
#include "ui/shell/session_view.h"

#include <QHash>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

#include <QQuickItem>
class XtreamClient;

// What choosing a card or the hero's buttons does.
struct HomeAction {
    enum class Kind { none, movie, series, live, resume };
    Kind kind = Kind::none;
    VodItem movie;
    SeriesItem series;
    QString groupKey;
    WatchEntry entry;
};

struct HomeHero {
    bool live = false;
    QString poster;
    QString title;
    QStringList meta;
    QString rating;
    QString description;
    QString art;
    std::optional<double> progress;
    QString left;
    QString kicker;
    QString kickerIcon;
    QString actionLabel;
    HomeAction action;
    HomeAction info;  // Kind::none: no info button
    QString kind;     // "movie", "series" or empty
    QString id;

    HomeHero withArt(const QString &art, const QString &description) const;
    HomeHero withKicker(const QString &kicker, const QString &icon) const;
    QVariantMap toMap() const;
};

struct HomeItem {
    enum Card { poster, resume, channel };
    QString key;
    HomeHero hero;
    Card card = poster;
    QString art;
    QString title;
    QString backdrop;
    QString subtitle;
    std::optional<double> progress;
    QString rating;
    QString year;
    QString kindLabel;
    HomeAction onSelect;

    HomeItem withArt(const QString &backdrop, const QString &description) const;
    // The card's meta line: year and kind label joined with " · ", after "· "
    // when a rating stands before it.
    QString metaText() const;
    QVariantMap toMap() const;
};

struct HomeRow {
    QString title;
    std::vector<HomeItem> items;
    bool wide = false;
    bool loading = false;
    QString icon;
    bool ranked = false;
    bool newBadges = false;
};

class HomeScreenState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    // {title, wide, loading, icon, ranked, newBadges, items: [card maps]}, in order.
    Q_PROPERTY(QVariantList rows READ rowMaps NOTIFY rowsChanged)
    // The hero shown (the default hero while none was chosen); empty without rows.
    Q_PROPERTY(QVariantMap hero READ heroMap NOTIFY heroChanged)
    Q_PROPERTY(int heroTick READ heroTick NOTIFY heroChanged)
    Q_PROPERTY(QString focusedRow READ focusedRow NOTIFY focusedRowChanged)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY rowsChanged)
    // The heroes of the phone pager: the first 6 cards of the default row.
    Q_PROPERTY(QVariantList pagerHeroes READ pagerHeroes NOTIFY pagerChanged)
    // What the views draw, changed in place (never a new list): the rows by
    // title, each {title, wide, loading, icon, ranked, newBadges, count,
    // cards}, its cards by key; the pager's heroes by card key.
    Q_PROPERTY(KeyedList *rowList READ rowList CONSTANT)
    Q_PROPERTY(KeyedList *pagerList READ pagerList CONSTANT)
    Q_PROPERTY(bool phone READ phone WRITE setPhone NOTIFY rowsChanged)
public:
    static constexpr qint64 kHeroDelayMs = 250;
    static constexpr qint64 kMessageDelayMs = 400;
    static constexpr qint64 kMessageGapMs = 250;
    static constexpr int kRowMax = 20;
    static constexpr int kArtAskedMax = 400;

    explicit HomeScreenState(QObject *parent = nullptr);
    ~HomeScreenState() override;

    // The rows of the last rebuild.
    const std::vector<HomeRow> &rows() const { return m_rows; }
    // The hero shown, none while the default hero shows.
    const std::optional<HomeHero> &chosenHero() const { return m_hero; }
    // The hero the views show.
    std::optional<HomeHero> shownHero() const;
    // The first card of the default row with its row's kicker, or none.
    std::optional<HomeHero> defaultHero() const;
    int heroTick() const { return m_heroTick; }
    QString focusedRow() const { return m_focusedRow; }
    bool hasCatalog() const;
    bool phone() const { return m_phone; }
    void setPhone(bool on);
    KeyedList *rowList() { return &m_rowList; }
    KeyedList *pagerList() { return &m_pagerList; }

    // A card of `row` gained focus (by card key).
    Q_INVOKABLE void setHero(const QString &row, const QString &key);
    // The phone pager's page became current: that hero at once, with its art.
    Q_INVOKABLE void showPage(int index);
    // The item with the details art known so far.
    HomeItem resolveArt(const HomeItem &item) const;
    // The card map of `key` in `row` with the art known so far.
    Q_INVOKABLE QVariantMap resolved(const QString &row, const QString &key) const;

    // Choices: a card, the hero's play and info buttons, its favourite.
    Q_INVOKABLE void select(QQuickItem *context, const QString &row, const QString &key);
    Q_INVOKABLE void heroAction(QQuickItem *context);
    Q_INVOKABLE void heroInfo(QQuickItem *context);
    Q_INVOKABLE bool heroFavourite() const;
    Q_INVOKABLE void toggleHeroFavourite();
    // The phone pager's buttons act on the hero of their own page (by card key).
    Q_INVOKABLE void pageAction(QQuickItem *context, const QString &key);
    Q_INVOKABLE void pageInfo(QQuickItem *context, const QString &key);
    Q_INVOKABLE bool pageFavourite(const QString &key) const;
    Q_INVOKABLE void togglePageFavourite(const QString &key);

    // The remembered column of a row (by title), kept for the screen's life.
    Q_INVOKABLE int column(const QString &row) const { return m_columns.value(row, 0); }
    Q_INVOKABLE void setColumn(const QString &row, int column);

    // The view's first frame: the messages, then the view claims the focus.
    Q_INVOKABLE void firstFrame();
    // The phone layout's pull: the list refresh.
    Q_INVOKABLE void pullRefresh();

    // The flows, started by the view or the timers (also run by tests).
    QCoro::Task<> showMessages();
    QCoro::Task<> movieArt(QString id);
    QCoro::Task<> seriesArt(QString id);
    // How many details are held and asked for (tests).
    int movieInfoCount() const { return int(m_movieInfo.size()); }
    int seriesInfoCount() const { return int(m_seriesInfo.size()); }
    int movieAskedCount() const { return int(m_movieInfoAsked.size()); }

    // Runs when the view goes; later continuations find the screen gone.
    void dispose();

signals:
    void rowsChanged();
    void heroChanged();
    void focusedRowChanged();
    // Details art for that card key arrived; only that card redraws.
    void artArrived(const QString &key);
    // The rows or their art changed: the phone pager's heroes follow.
    void pagerChanged();

protected:
    void rebuild() override;

private:
    struct HistoryKey {
        VodList movies;
        SeriesList series;
        QString text;
    };
    std::vector<HomeRow> buildRows();
    HomeItem movieItem(const VodItem &m) const;
    HomeItem seriesItem(const SeriesItem &s) const;
    HomeItem resumeItem(const WatchEntry &e, const QString &art, HomeAction play, HomeAction info,
                        const QString &kind, const QString &id) const;
    HomeItem channelItem(const LiveGroupPtr &g) const;
    const HomeItem *findItem(const QString &row, const QString &key, const HomeRow **rowOut = nullptr) const;
    void showHero(const HomeHero &hero);
    void heroChangedNow();
    void runAction(QQuickItem *context, const HomeAction &action);
    void resumeMovie(QQuickItem *context, const WatchEntry &entry, const VodItem &movie);
    // The session's provider client as a shared object, the same while the client stays.
    std::shared_ptr<const XtreamClient> currentClient();
    void fetchHeroArt(const HomeHero &hero);
    void shelfReady();
    // The pager's page with that card key, art resolved.
    std::optional<HomeHero> pageHero(const QString &key) const;
    bool isFavourite(const std::optional<HomeHero> &hero) const;
    void toggleFavourite(const std::optional<HomeHero> &hero);
    void publishRows();
    void publishPager();
    void pagerNow();

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_phone = false;
    std::optional<HomeHero> m_hero;
    int m_heroTick = 0;
    QString m_focusedRow;
    Timer m_heroTimer;
    bool m_showingMessage = false;
    bool m_started = false;
    // The inputs of the shelves last taken over.
    const void *m_movieShelf = nullptr;
    const void *m_seriesShelf = nullptr;
    CategoryList m_movieShelfCats, m_seriesShelfCats;
    QList<TmdbPick> m_movieShelfPicks, m_seriesShelfPicks;
    bool m_movieShelfNone = true;
    bool m_seriesShelfNone = true;
    LiveBuildPtr m_liveBuildSeen;
    bool m_liveSeen = false;
    std::optional<HistoryKey> m_historyKey;
    QHash<QString, VodItem> m_historyMovies;
    QHash<QString, SeriesItem> m_historySeries;
    std::vector<VodItem> m_featuredMovies, m_recentMovies;
    std::vector<SeriesItem> m_featuredSeries, m_recentSeries;
    std::optional<QString> m_notice;
    std::vector<HomeRow> m_rows;
    QVariantList m_rowMaps;
    KeyedList m_rowList;
    KeyedList m_pagerList;
    QHash<QString, KeyedList *> m_cardLists;  // by row title
    QHash<QString, int> m_columns;
    QHash<QString, MovieInfo> m_movieInfo;
    QSet<QString> m_movieInfoAsked;
    std::shared_ptr<const XtreamClient> m_movieInfoClient;
    QHash<QString, SeriesInfo> m_seriesInfo;
    QSet<QString> m_seriesInfoAsked;
    std::shared_ptr<const XtreamClient> m_seriesInfoClient;
    std::shared_ptr<const XtreamClient> m_client;
    QString m_clientKey;

public:
    QVariantList rowMaps() const { return m_rowMaps; }
    QVariantMap heroMap() const;
    QVariantList pagerHeroes() const;
private:
    const HomeRow *defaultRow() const;
};
