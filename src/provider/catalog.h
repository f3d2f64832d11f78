#pragma once
// The catalogue of one list: six parts (live streams, movies, series and their
// category lists), each an immutable shared list that is replaced whole, so a
// list's identity changes exactly when its part does.
//
// The parsers below are plain functions with no Qt event loop or QObject in
// them: they run inside background jobs. Reading provider rows never throws;
// a member of the wrong type gives the empty text, 0 or false.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// One provider category of any section.
struct Category {
    QString id;    // "category_id"
    QString name;  // "category_name", trimmed

    // One item from the JSON text of one row; a default item when the text
    // is not a JSON object. Lists are read with parseCatalogPart.
    static Category fromJson(const QByteArray &row);

    bool operator==(const Category &) const = default;
};

// One provider live stream.
struct LiveStream {
    QString streamId;      // "stream_id"
    QString name;          // "name", not trimmed
    QString categoryId;    // "category_id"
    QString num;           // "num": the provider's channel number
    QString icon;          // "stream_icon"
    QString epgChannelId;  // "epg_channel_id"
    bool archive = false;  // "tv_archive" is exactly "1"
    int archiveDays = 0;   // "tv_archive_duration"

    static LiveStream fromXtream(const QByteArray &row);

    bool operator==(const LiveStream &) const = default;
};

// The match key of a movie or a series. The parser and the cache reader fill
// it while they build a list, so once a list is shared reading it is a plain
// read from any thread. An item made otherwise computes it on first use, once,
// whichever threads ask at the same time. Items are immutable: a copy keeps
// the key, so set the name before the key is first read.
class TitleKeyCache {
public:
    TitleKeyCache() = default;
    TitleKeyCache(const TitleKeyCache &other) { copyFrom(other); }
    TitleKeyCache(TitleKeyCache &&other) noexcept { takeFrom(other); }
    TitleKeyCache &operator=(const TitleKeyCache &other) {
        if (this != &other) copyFrom(other);
        return *this;
    }
    TitleKeyCache &operator=(TitleKeyCache &&other) noexcept {
        if (this != &other) takeFrom(other);
        return *this;
    }

    const QString &get(const QString &name) const {
        if (m_state.load(std::memory_order_acquire) == kReady) return m_key;
        return fill(name);
    }
    // For an item nobody else holds yet.
    void set(QString key) {
        m_key = std::move(key);
        m_state.store(kReady, std::memory_order_release);
    }
    bool operator==(const TitleKeyCache &) const { return true; }

private:
    enum : quint8 { kEmpty, kBusy, kReady };
    const QString &fill(const QString &name) const;
    void copyFrom(const TitleKeyCache &other);
    void takeFrom(TitleKeyCache &other) noexcept;

    mutable QString m_key;
    mutable std::atomic<quint8> m_state{kEmpty};
};

// Fills the keys of the items the parser builds.
struct CatalogKeyFill;

// One movie.
struct VodItem {
    QString streamId;      // "stream_id"
    QString name;          // "name", trimmed
    QString categoryId;    // "category_id"
    QString icon;          // "stream_icon"
    QString rating;        // "rating"
    QString containerExt;  // "container_extension"
    qint64 added = 0;      // "added", seconds since the epoch
    QString cast;          // "cast", else "actors"
    QString director;      // "director", else "directors"
    QString tmdbId;        // first of "tmdb", "tmdb_id" that is an integer above 0
    int year = 0;          // "year", "release_date", "releasedate", else the name's year

    // titleKey(name), computed once.
    const QString &matchKey() const { return m_matchKey.get(name); }

    static VodItem fromJson(const QByteArray &row);

    bool operator==(const VodItem &) const = default;

private:
    friend struct CatalogKeyFill;
    TitleKeyCache m_matchKey;
};

// One series.
struct SeriesItem {
    QString seriesId;      // "series_id"
    QString name;          // "name", trimmed
    QString categoryId;    // "category_id"
    QString cover;         // "cover"
    qint64 lastModified = 0;  // "last_modified", seconds since the epoch
    qint64 added = 0;      // "added"
    QString rating;        // "rating"
    QString plot;          // "plot"
    QString cast;          // "cast"
    QString director;      // "director"
    QString backdropPath;  // first element of "backdrop_path", or the text itself
    QString tmdbId;        // as for movies
    int year = 0;          // "releaseDate", "release_date", "year", else the name's year

    const QString &matchKey() const { return m_matchKey.get(name); }

    static SeriesItem fromJson(const QByteArray &row);

    bool operator==(const SeriesItem &) const = default;

private:
    friend struct CatalogKeyFill;
    TitleKeyCache m_matchKey;
};

using CategoryList = std::shared_ptr<const std::vector<Category>>;
using LiveList = std::shared_ptr<const std::vector<LiveStream>>;
using VodList = std::shared_ptr<const std::vector<VodItem>>;
using SeriesList = std::shared_ptr<const std::vector<SeriesItem>>;

// The items of one part. Never holds a null pointer when built here.
using CatalogItems = std::variant<LiveList, CategoryList, VodList, SeriesList>;

// Number of items in a part's list (0 for a null list).
qsizetype catalogItemCount(const CatalogItems &items);

// The six parts, in the order in which they are fetched, written and read.
enum class CatalogPart : quint8 { live, liveCats, vodCats, seriesCats, vod, series };

inline constexpr std::array<CatalogPart, 6> kCatalogParts = {
    CatalogPart::live, CatalogPart::liveCats, CatalogPart::vodCats,
    CatalogPart::seriesCats, CatalogPart::vod, CatalogPart::series};

// "live", "live_cats", "vod_cats", "series_cats", "vod", "series".
QString catalogPartName(CatalogPart part);
const char *catalogPartLatin1(CatalogPart part);
std::optional<CatalogPart> catalogPartFromName(QStringView name);
// The provider action that fetches the part ("get_live_streams", ...).
QString catalogPartAction(CatalogPart part);
// The deadline of that whole exchange: 90 s for the movie and series lists, else 60 s.
qint64 catalogPartTimeoutMs(CatalogPart part);
// The four parts a list needs before it can open.
bool catalogPartRequired(CatalogPart part);
// An empty list of the part's item type.
CatalogItems emptyCatalogItems(CatalogPart part);

// A provider reply of one part, parsed.
struct ParsedPart {
    CatalogItems items;
    // The cut rows as one compact JSON array: the members kept for the part,
    // in a fixed order, without null or empty-text members, and for movies
    // and series their match key as "match_key". This is the "items" of the
    // part's cache file; reading it back gives the same items, keys included.
    QByteArray cacheBytes;
    // With a sink: all cut rows went to it (cacheBytes stays empty then).
    bool cutWritten = false;
    // Values that had to be mended (a raw control character escaped) or were
    // dropped (a number beyond any range) so that their rows could stay.
    int repaired = 0;
};

// Receives the cut rows of a part in pieces, in order, as they are made (the
// same bytes as ParsedPart::cacheBytes); false stops the writing, the parse
// goes on.
using CutRowsSink = std::function<bool(const char *data, qsizetype size)>;

// Parses the whole reply body of a part (invalid UTF-8 is replaced first, a
// leading byte-order mark skipped).
// Nothing when the body is not one JSON array; elements that are not objects
// are dropped. Never throws. Takes the body by value: move it in, so that the
// padding simdjson needs does not keep a second copy alive.
std::optional<ParsedPart> parseCatalogPart(CatalogPart part, QByteArray body);
// The same, handing the cut rows to `sink` as they are made instead of
// keeping them, so a large part never holds them all in memory.
std::optional<ParsedPart> parseCatalogPart(CatalogPart part, QByteArray body, const CutRowsSink &sink);

// One part's cache file: {"at":<ms since the epoch>,"items":[rows]}.
struct CachedPart {
    qint64 at = 0;
    CatalogItems items;
};

// Nothing unless the file is valid UTF-8 and a JSON object whose "at" is an
// integer and whose "items" is an array; non-object rows are dropped. A row's
// "match_key" is its item's key; a row without one gets the key of its name.
// Never throws.
std::optional<CachedPart> parseCatalogCacheFile(CatalogPart part, QByteArray fileBytes);

// Rows for a list already in hand, as a compact JSON array that parses back
// (parseCatalogPart / the cache file's "items") into equal items. Prefer
// ParsedPart::cacheBytes when the reply's cut rows are at hand.
QByteArray catalogItemsToJson(const CatalogItems &items);

// The catalogue of the open list. Owned by the session; catalogue loading sets
// its fields and then calls notifyChanged().
class Catalog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList pending READ pendingNames NOTIFY changed)
    Q_PROPERTY(QStringList failed READ failedNames NOTIFY changed)
    Q_PROPERTY(QDateTime savedAt READ savedAtOrInvalid NOTIFY changed)
    Q_PROPERTY(int liveCount READ liveCount NOTIFY changed)
    Q_PROPERTY(int vodCount READ vodCount NOTIFY changed)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY changed)

public:
    explicit Catalog(QObject *parent = nullptr);

    const LiveList &live() const { return m_live; }
    const CategoryList &liveCats() const { return m_liveCats; }
    const VodList &vod() const { return m_vod; }
    const CategoryList &vodCats() const { return m_vodCats; }
    const SeriesList &series() const { return m_series; }
    const CategoryList &seriesCats() const { return m_seriesCats; }

    // Parts still being fetched in the background / whose fetch failed.
    const QSet<QString> &pending() const { return m_pending; }
    const QSet<QString> &failed() const { return m_failed; }
    void setPending(QSet<QString> parts) { m_pending = std::move(parts); }
    void setFailed(QSet<QString> parts) { m_failed = std::move(parts); }
    void addPending(const QString &part) { m_pending.insert(part); }
    void removePending(const QString &part) { m_pending.remove(part); }
    void addFailed(const QString &part) { m_failed.insert(part); }
    void removeFailed(const QString &part) { m_failed.remove(part); }

    // When the data was fetched; none for a catalogue not yet written.
    const std::optional<QDateTime> &savedAt() const { return m_savedAt; }
    void setSavedAt(std::optional<QDateTime> at) { m_savedAt = std::move(at); }

    // Stores the list in the field of that part. An unknown part name, or a
    // list of another part's item type, changes nothing. No notification.
    void set(QStringView partName, CatalogItems items);
    void set(CatalogPart part, CatalogItems items);
    CatalogItems get(CatalogPart part) const;

    // One item per row (row order, none dropped) of a JSON array of rows:
    // "live" gives live streams, "vod" movies, "series" series, any other
    // part name categories. Text that is not a JSON array gives no items.
    static CatalogItems build(QStringView partName, QByteArray rowsJson);

    // Tells the listeners that fields were set.
    void notifyChanged() { emit changed(); }

    QStringList pendingNames() const;
    QStringList failedNames() const;
    QDateTime savedAtOrInvalid() const { return m_savedAt.value_or(QDateTime()); }
    int liveCount() const { return int(m_live->size()); }
    int vodCount() const { return int(m_vod->size()); }
    int seriesCount() const { return int(m_series->size()); }

signals:
    void changed();

private:
    LiveList m_live;
    CategoryList m_liveCats;
    VodList m_vod;
    CategoryList m_vodCats;
    SeriesList m_series;
    CategoryList m_seriesCats;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
    std::optional<QDateTime> m_savedAt;
};
