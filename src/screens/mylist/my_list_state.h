#pragma once
// The "My list" screen's state: the favourite movies and series (or the
// watched titles of the history) as poster entries under four filters, the
// hero that follows the focused poster once it rests, and the texts of the
// title block. The view (MyListScreen.qml) draws the grid and hands in focus
// and choices. The screen writes nothing: a title taken off the list on its
// details page leaves the grid on the session's next notice.

#include "provider/catalog.h"
#include "ui/kit/card_list_model.h"
#include "ui/shell/session_view.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

#include <QQuickItem>

struct MyListEntry {
    QString key;  // "m" + stream id, "s" + series id
    QString title;
    QString poster;
    QString rating;
    bool isMovie = true;
    QString backdrop;  // series only
    QString plot;      // series only
    std::optional<VodItem> movie;
    std::optional<SeriesItem> series;
};

class MyListState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int filter READ filter NOTIFY changed)
    Q_PROPERTY(CardListModel *entries READ entries CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
    Q_PROPERTY(bool hasHero READ hasHero NOTIFY changed)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY changed)
    Q_PROPERTY(QString heroYear READ heroYear NOTIFY changed)
    Q_PROPERTY(QString heroKind READ heroKind NOTIFY changed)
    Q_PROPERTY(QString heroRating READ heroRating NOTIFY changed)
    Q_PROPERTY(QString heroPlot READ heroPlot NOTIFY changed)
    Q_PROPERTY(QString heroPicture READ heroPicture NOTIFY changed)
    // The hero title is drawn in the smaller display size.
    Q_PROPERTY(bool heroLong READ heroLong NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The titles of the list are still being found (a big catalogue is walked in slices).
    Q_PROPERTY(bool finding READ finding NOTIFY changed)
public:
    enum Filter { all, movies, series, watched };
    Q_ENUM(Filter)
    static constexpr qint64 kHeroDelayMs = 250;
    static constexpr int kShortTitle = 22;
    // Catalogues above this many titles are walked in slices of about 9 ms.
    static constexpr size_t kSliceAbove = 20000;

    explicit MyListState(QObject *parent = nullptr);
    ~MyListState() override;

    int filter() const { return m_filter; }
    CardListModel *entries() { return &m_model; }
    const std::vector<MyListEntry> &entryList() const { return m_entries; }
    int count() const { return m_count; }
    QString kicker() const;
    // The hero entry: the one chosen by focus while it is listed, else the first.
    const MyListEntry *hero() const;
    bool hasHero() const { return hero() != nullptr; }
    QString heroTitle() const;
    QString heroYear() const;
    QString heroKind() const;
    QString heroRating() const;
    QString heroPlot() const;
    QString heroPicture() const;
    bool heroLong() const { return heroTitle().size() > kShortTitle; }
    QString emptyTitle() const;
    QString emptyText() const;
    bool finding() const { return m_seeking.has_value(); }

    // The grid's columns for a view width.
    Q_INVOKABLE static int columns(qreal width, bool phone);

    // A chip was selected: that filter, the hero cleared.
    Q_INVOKABLE void selectFilter(int filter);
    // A poster gained focus: it becomes the hero once it rests.
    Q_INVOKABLE void focusEntry(const QString &key);
    Q_INVOKABLE void open(QQuickItem *context, const QString &key);
    // The grid's key handler: a channel or page key with the focus inside
    // `grid` moves the focus a page down or up; true when it was used.
    Q_INVOKABLE bool pageKey(QQuickItem *grid, int key, bool autoRepeat);
    Q_INVOKABLE void dispose();

protected:
    void rebuild() override;

private:
    std::vector<MyListEntry> items();

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_filter = all;
    QString m_hero;
    Timer m_focusTimer;
    std::vector<MyListEntry> m_entries;
    int m_count = 0;
    CardListModel m_model;
    bool m_gone = false;
    // What a walk of the lists looks for: the ids the favourites and the history name.
    struct Sought {
        VodList movies;
        SeriesList series;
        QSet<QString> movieIds, seriesIds;
        bool operator==(const Sought &) const = default;
    };
    Sought soughtNow() const;
    // Whether the titles of what is sought now are found; else a walk is
    // under way, whose end rebuilds.
    bool titlesFound();
    QCoro::Task<> findTitles(Sought sought, int generation);
    std::optional<Sought> m_found, m_seeking;
    int m_seekGeneration = 0;
    QHash<QString, const VodItem *> m_movieById;
    QHash<QString, const SeriesItem *> m_seriesById;
};
