#pragma once
// The search screen's state: the query field's text and the submitted query,
// the typing debounce, the person search of the query with its generation,
// the live, movie and series results (memoised per input), the trending
// cards shown without a query, and the texts above the results. The view
// (SearchScreen.qml) draws them and hands in keys and choices.

#include "live/live_build.h"
#include "panel/person_search.h"
#include "provider/catalog.h"
#include "screens/search/title_search.h"
#include "ui/kit/card_list_model.h"
#include "ui/shell/session_view.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QQuickItem>

struct SearchResult {
    QList<LiveGroupPtr> live;
    std::vector<VodItem> movies;
    std::vector<SeriesItem> series;
    int count() const { return int(live.size() + movies.size() + series.size()); }
};

class SearchScreenState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY tvChanged)
    // The field's text (the keypad edits it); the submitted query.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool searchMode READ searchMode NOTIFY changed)
    // A search is being worked out; the cards shown are those of the input before.
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(CardListModel *liveCards READ liveCards CONSTANT)
    Q_PROPERTY(CardListModel *titleCards READ titleCards CONSTANT)
    Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    // The line is the loading indicator.
    Q_PROPERTY(bool loadingLine READ loadingLine NOTIFY changed)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY changed)
public:
    static constexpr qint64 kTvDebounceMs = 1100;
    static constexpr qint64 kDebounceMs = 650;
    static constexpr int kMinFolded = 2;
    static constexpr int kLiveMax = 30;
    static constexpr int kTitleMax = 40;
    static constexpr int kTrendEach = 10;
    static constexpr int kTrendMax = 15;
    static constexpr int kMemoSize = 8;

    explicit SearchScreenState(QObject *parent = nullptr);
    ~SearchScreenState() override;

    bool tv() const { return m_tv; }
    void setTv(bool on);
    QString text() const { return m_text; }
    QString query() const { return m_query; }
    bool searchMode() const;
    bool searching() const { return m_searching; }
    CardListModel *liveCards() { return &m_liveCards; }
    CardListModel *titleCards() { return &m_titleCards; }
    QString kicker() const;
    QString heading() const;
    QString line() const;
    bool loadingLine() const;
    QString backdrop() const;
    // The results shown (search mode) and how many searches ran (tests, bench).
    const SearchResult &results() const { return m_results; }
    int searchesRun() const { return m_searchesRun; }
    const PersonCredits &credits() const { return *m_credits; }

    // Opening with a query: searched at once, without the debounce.
    Q_INVOKABLE void open(const QString &query);
    // The field changed (typing): the debounce starts again.
    Q_INVOKABLE void edited(const QString &text);
    // The field was submitted (or the debounce ended).
    Q_INVOKABLE void submit(const QString &text);
    // One keypad key: a letter or digit, "space", "delete" or "clear".
    Q_INVOKABLE void key(const QString &value);
    // Choosing a card.
    Q_INVOKABLE void openTitle(QQuickItem *context, const QString &key);
    Q_INVOKABLE void openChannel(QQuickItem *context, const QString &key);

    // Runs when the view goes; later continuations find the screen gone.
    Q_INVOKABLE void dispose();

signals:
    void tvChanged();
    void textChanged();
    // A search's results were applied.
    void resultsReady();

protected:
    void rebuild() override;

private:
    struct Key {
        Key() = default;
        QString folded;
        const void *catalog = nullptr;
        VodList movies;
        SeriesList series;
        LiveBuildPtr live;
        bool unlocked = false;
        std::shared_ptr<const PersonCredits> credits;
        QString hiddenLive, hiddenMovies, hiddenSeries;
        bool operator==(const Key &o) const {
            return folded == o.folded && catalog == o.catalog && movies == o.movies && series == o.series &&
                   live == o.live && unlocked == o.unlocked && credits == o.credits && hiddenLive == o.hiddenLive &&
                   hiddenMovies == o.hiddenMovies && hiddenSeries == o.hiddenSeries;
        }
    };
    struct TitleCard {
        CardRow row;
        std::optional<VodItem> movie;
        std::optional<SeriesItem> series;
    };
    std::optional<Key> searchKey() const;
    QSet<QString> blocked(const std::vector<Category> *categories, const QString &kind) const;
    QCoro::Task<> runSearch(Key key, int generation);
    QCoro::Task<> personSearch(QString text, int generation);
    void trending();
    void applyCards();
    void applyResult(const Key &key, const SearchResult &result);

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_tv = false;
    QString m_text;
    QString m_query;
    std::shared_ptr<const PersonCredits> m_credits;
    int m_searchGen = 0;
    Timer m_debounce;
    // The search shown and the one being worked out.
    std::optional<Key> m_shownKey, m_runningKey;
    SearchResult m_results;
    bool m_searching = false;
    int m_jobGen = 0;
    int m_searchesRun = 0;
    std::deque<std::pair<Key, SearchResult>> m_memo;  // newest first
    // The last text matches, which a longer query narrows.
    TextMatchPtr m_movieText, m_seriesText;
    LiveIndexPtr m_liveIndex;
    // The trending list and what it was built from.
    struct TrendKey {
        VodList movies;
        SeriesList series;
        CategoryList movieCats, seriesCats;
        QList<TmdbPick> moviePicks, seriesPicks;
        bool operator==(const TrendKey &) const = default;
    };
    std::optional<TrendKey> m_trendKey;
    std::vector<TitleCard> m_trend;
    std::vector<TitleCard> m_cards;
    CardListModel m_liveCards, m_titleCards;
    bool m_gone = false;
};
