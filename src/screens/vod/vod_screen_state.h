#pragma once
// The movie and series grids: the state behind VodScreen.qml. It chooses the
// chip, lists the chip's titles (category, recent, favourites, search results,
// with adult titles left out while the parental lock is on), filters and
// sorts them, debounces the chip focus, the search and the filter, asks for
// movie details for the preview panel, retries a failed catalogue part, and
// answers the remote keys that need a decision. The view draws it.

#include "base/clock.h"
#include "panel/person_search.h"
#include "provider/details.h"
#include "screens/vod/vod_models.h"
#include "ui/shell/session_view.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QQuickItem>
class XtreamClient;

class VodScreenState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(VodChipModel *chips READ chipModel CONSTANT)
    Q_PROPERTY(VodPosterModel *posters READ posterModel CONSTANT)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY changed)
    Q_PROPERTY(QString shownKey READ shownKey NOTIFY changed)
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool retryBusy READ retryBusy NOTIFY changed)
    Q_PROPERTY(QString failedTitle READ failedTitle NOTIFY changed)
    Q_PROPERTY(QString failedText READ failedText NOTIFY changed)
    // The grid area's text when no poster shows (empty while the failed
    // notice or the loading line stands there).
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(QString filterHint READ filterHint NOTIFY changed)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY changed)
    Q_PROPERTY(bool autofocusChip READ autofocusChip NOTIFY changed)
    Q_PROPERTY(bool phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(bool gridFocused READ gridFocused NOTIFY gridFocusedChanged)

public:
    static constexpr qint64 kChipDebounceMs = 350;
    static constexpr qint64 kSearchDebounceMs = 450;
    static constexpr qint64 kFilterDebounceMs = 800;
    static constexpr qint64 kFocusDebounceMs = 250;
    static constexpr int kPreviewMax = 160;

    explicit VodScreenState(QObject *parent = nullptr);
    ~VodScreenState() override;

    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    bool movies() const { return m_kind == u"movie"; }

    VodChipModel *chipModel() { return &m_chips; }
    VodPosterModel *posterModel() { return &m_posters; }
    bool hasCatalog() const;
    // The chip shown as selected (see catKey for the stored choice).
    QString shownKey() const { return m_shownKey; }
    const std::optional<QString> &catKey() const { return m_catKey; }
    bool picked() const { return m_picked; }
    QString query() const { return m_query; }
    QString filter() const { return m_filter; }
    const PersonCredits &credits() const { return m_credits; }
    // The posters shown: the chip's entries after the filter.
    const VodEntries &shown() const { return m_posters.entries(); }
    QStringList shownIds() const;
    QString chipLabel() const { return m_chipLabel; }
    QString countText() const;
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool retryBusy() const;
    bool retryFailed() const { return m_retryFailed; }
    QString failedTitle() const;
    QString failedText() const;
    QString emptyText() const;
    QString searchHint() const;
    QString filterHint() const;
    QString sortLabel() const;
    bool autofocusChip() const { return !m_picked && !ordering(); }
    bool ordering() const { return m_ordering.has_value(); }
    // A search over a large list is being worked out (its texts folded, its
    // titles matched) on worker threads.
    bool searching() const { return m_searching.has_value(); }
    bool phone() const { return m_phone; }
    void setPhone(bool on);
    bool tv() const;
    bool gridFocused() const { return m_gridFocused; }
    // The entry the preview panel is about.
    const VodEntry *focused() const;
    const VodEntry *shownEntry() const;
    QVariantMap preview() const;
    int previewTick() const { return m_previewTick; }
    int previewCount() const { return int(m_previews.size()); }
    bool previewAsked(const QString &id) const { return m_previewIds.contains(id); }

    // Columns of the grid for an available width (not phone portrait).
    static int columnsFor(double width);
    Q_INVOKABLE int columns(double width) const { return columnsFor(width); }

    // ---- input from the view ----
    // A chip gained focus / was activated.
    Q_INVOKABLE void focusCategory(const QString &key, bool adult);
    Q_INVOKABLE void selectChip(const QString &key, bool adult);
    QCoro::Task<> select(QString key, bool adult = false);
    // Down on the chip `focusedKey`: selects the chip waiting for its debounce
    // at once; true when it did (the view then focuses the first poster).
    Q_INVOKABLE bool downOnChip(const QString &focusedKey);
    // The search box changed / was submitted; the filter box changed.
    Q_INVOKABLE void searchEdited(const QString &text);
    Q_INVOKABLE void runSearch(const QString &text);
    Q_INVOKABLE void filterEdited(const QString &text);
    Q_INVOKABLE void chooseOrder();
    QCoro::Task<> sortDialog();
    Q_INVOKABLE void retry();
    QCoro::Task<> retryPart();
    // A poster (by row of the shown list) gained focus / was chosen.
    Q_INVOKABLE void focusPoster(int row);
    Q_INVOKABLE void openPoster(QQuickItem *context, int row);
    // Whether the focus is in the grid in remote mode (the view watches it).
    Q_INVOKABLE void setGridFocused(bool on);
    // Back: true when it was used to leave the grid for the chips.
    Q_INVOKABLE bool back();
    // The view goes: timers stop, running work finds the screen gone.
    Q_INVOKABLE void dispose();

    // Fetches the movie details for the panel (tests call it directly).
    QCoro::Task<> loadPreview(QString id);

    // Seams for tests: the details request and the people search.
    using PreviewLoader = std::function<QCoro::Task<MovieInfo>(std::shared_ptr<const XtreamClient>, QString id)>;
    using PeopleSearch = std::function<QCoro::Task<PersonCredits>(QString query, QString lang)>;
    void setPreviewLoader(PreviewLoader loader) { m_previewLoader = std::move(loader); }
    void setPeopleSearch(PeopleSearch search) { m_peopleSearch = std::move(search); }

signals:
    void previewChanged();
    void gridFocusedChanged();
    // The grid goes back to its first row.
    void gridTopRequested();
    // Focus the chip of that key (else the first chip), after the next frame.
    void focusChipRequested(const QString &key);
    // Focus the top-left poster, after the next frame.
    void focusFirstPosterRequested();
    // An ordering ended: the chip takes the focus when nothing real holds it.
    void orderingDone();
    // The filter box is to be emptied.
    void filterCleared();

protected:
    void rebuild() override;

private:
    QString part() const { return movies() ? QStringLiteral("vod") : QStringLiteral("series"); }
    CatalogOrder order() const;
    const std::vector<Category> *categories() const;
    VodOrderedPtr all(const Catalog &catalog);
    QCoro::Task<> orderLater(VodOrderKey key);
    std::vector<Category> visibleCats() const;
    QSet<QString> blocked() const;
    VodEntries itemsOf(const QString &key, const QSet<QString> &blocked);
    VodEntries recentOf(const QSet<QString> &blocked) const;
    QString initialKey(const QSet<QString> &blocked);
    std::vector<VodChip> chipsOf(const std::vector<Category> &cats) const;
    QString labelOf(const QString &key, const std::vector<Category> &cats) const;
    void bumpPreview();
    std::shared_ptr<const XtreamClient> currentClient();
    QCoro::Task<> personSearch(QString text, int gen);

    QString m_kind = QStringLiteral("movie");
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    VodChipModel m_chips;
    VodPosterModel m_posters;
    VodOrderedPtr m_record;  // the ordering the lists come from

    std::optional<QString> m_catKey;
    bool m_picked = false;
    QString m_query;
    QString m_filter;
    Timer m_chipDebounce;
    Timer m_textDebounce;
    std::optional<QString> m_focusedId;
    Timer m_focusDebounce;
    int m_previewTick = 0;
    bool m_retryFailed = false;
    bool m_gridFocused = false;
    std::optional<VodOrderKey> m_ordering;
    struct SearchMemoKey {
        // Not an aggregate: it is handed to a coroutine.
        SearchMemoKey(QString folded, const void *all, QString blocked, int creditsGen)
            : folded(std::move(folded)), all(all), blocked(std::move(blocked)), creditsGen(creditsGen) {}
        QString folded;
        const void *all = nullptr;
        QString blocked;
        int creditsGen = 0;
        bool operator==(const SearchMemoKey &) const = default;
    };
    QCoro::Task<> searchLater(SearchMemoKey memoKey, VodSearch search);
    std::optional<SearchMemoKey> m_searching;  // the search worked out off the main loop
    std::optional<SearchMemoKey> m_searchMemoKey;
    VodEntries m_searchMemo;
    struct FilterMemoKey {
        QString folded;
        VodEntries list;
        bool operator==(const FilterMemoKey &) const = default;
    };
    std::optional<FilterMemoKey> m_filterMemoKey;
    VodEntries m_filterMemo;
    // Recent and favourite walks over all entries, kept while their inputs stay.
    struct ListMemo {
        const void *record = nullptr;
        QStringList ids;
        QString blocked;
        VodEntries result;
    };
    ListMemo m_recentMemo, m_favMemo;
    std::optional<QString> m_pendingChip;
    PersonCredits m_credits;
    int m_creditsGen = 0;
    int m_searchGen = 0;
    QHash<QString, MovieInfo> m_previews;
    std::deque<QString> m_previewOrder;  // oldest first
    QSet<QString> m_previewIds;
    std::shared_ptr<const XtreamClient> m_previewClient;
    std::shared_ptr<const XtreamClient> m_client;
    QString m_clientKey;
    PreviewLoader m_previewLoader;
    PeopleSearch m_peopleSearch;

    // What the last rebuild computed.
    QString m_shownKey;
    QString m_chipLabel;
    bool m_loading = false;
    bool m_failed = false;
    bool m_phone = false;
    std::vector<Category> m_cats;
};
