/*
 * Holds the catalogue's six lists behind shared pointers to constant vectors, so replacing a list
 * swaps a pointer and leaves readers of the old one undisturbed. A table ties each part to its
 * name, provider action and timeout, and the text-keyed calls go through it to reach the typed
 * ones. Downloaded rows pass through build, which parses them into a list of the part's type, and
 * set then puts such a list in its field. The title key cache at the top is separate: it computes
 * a key on first use and lets several threads ask for it at once.
 */
#include "provider/catalog.h"

#include "provider/titles.h"

// The thread that moves the state from empty to busy computes the key; the others sleep until it
// is ready. The key is written before the release store, so a thread that reads kReady with
// acquire also sees the finished text.
const QString &TitleKeyCache::fill(const QString &name) const {
    quint8 state = kEmpty;
    if (m_state.compare_exchange_strong(state, kBusy, std::memory_order_acquire)) {
        m_key = titleKey(name);
        m_state.store(kReady, std::memory_order_release);
        m_state.notify_all();
        return m_key;
    }
    // Another thread is computing it.
    while ((state = m_state.load(std::memory_order_acquire)) != kReady) m_state.wait(state, std::memory_order_acquire);
    return m_key;
}

// Never waits: a source still empty or busy leaves this cache empty, and the key is computed again
// on first use. No other thread may be using this cache meanwhile, since its text is overwritten
// without claiming the busy state.
void TitleKeyCache::copyFrom(const TitleKeyCache &other) {
    const bool ready = other.m_state.load(std::memory_order_acquire) == kReady;
    m_key = ready ? other.m_key : QString();
    m_state.store(ready ? kReady : kEmpty, std::memory_order_release);
}

// Unlike copyFrom this changes the source, so neither cache may be in use by another thread.
void TitleKeyCache::takeFrom(TitleKeyCache &other) noexcept {
    if (other.m_state.load(std::memory_order_acquire) != kReady) {
        m_key = QString();
        m_state.store(kEmpty, std::memory_order_release);
        return;
    }
    m_key = std::move(other.m_key);
    m_state.store(kReady, std::memory_order_release);
    // What is left of `other` computes its key again if it is ever read.
    other.m_key = QString();
    other.m_state.store(kEmpty, std::memory_order_release);
}

// A null list counts as 0.
qsizetype catalogItemCount(const CatalogItems &items) {
    return std::visit([](const auto &list) -> qsizetype { return list ? qsizetype(list->size()) : 0; },
                      items);
}

namespace {
struct PartRow {
    CatalogPart part;
    const char *name;
    const char *action;
    qint64 timeoutMs;
};
// In the order of CatalogPart. The two big lists may take longer to arrive.
constexpr PartRow kPartRows[] = {
    {CatalogPart::live, "live", "get_live_streams", 60000},
    {CatalogPart::liveCats, "live_cats", "get_live_categories", 60000},
    {CatalogPart::vodCats, "vod_cats", "get_vod_categories", 60000},
    {CatalogPart::seriesCats, "series_cats", "get_series_categories", 60000},
    {CatalogPart::vod, "vod", "get_vod_streams", 90000},
    {CatalogPart::series, "series", "get_series", 90000},
};
// Checks only the number of rows. Two swapped rows would still compile, and rowOf, which indexes
// by the enum value, would then answer with the wrong part's data.
static_assert(std::size(kPartRows) == kCatalogParts.size());

const PartRow &rowOf(CatalogPart part) {
    return kPartRows[size_t(part)];
}
} // namespace

const char *catalogPartLatin1(CatalogPart part) { return rowOf(part).name; }

QString catalogPartName(CatalogPart part) { return QString::fromLatin1(catalogPartLatin1(part)); }

// The match is exact and case-sensitive: "vod" is found, "VOD" gives none.
std::optional<CatalogPart> catalogPartFromName(QStringView name) {
    for (const PartRow &row : kPartRows)
        if (name == QLatin1String(row.name)) return row.part;
    return std::nullopt;
}

QString catalogPartAction(CatalogPart part) { return QString::fromLatin1(rowOf(part).action); }

qint64 catalogPartTimeoutMs(CatalogPart part) { return rowOf(part).timeoutMs; }

bool catalogPartRequired(CatalogPart part) {
    return part != CatalogPart::vod && part != CatalogPart::series;
}

// The pointer is never null, and its element type is the one store expects for the part; the three
// category parts share the default case.
CatalogItems emptyCatalogItems(CatalogPart part) {
    switch (part) {
    case CatalogPart::live: return std::make_shared<const std::vector<LiveStream>>();
    case CatalogPart::vod: return std::make_shared<const std::vector<VodItem>>();
    case CatalogPart::series: return std::make_shared<const std::vector<SeriesItem>>();
    default: return std::make_shared<const std::vector<Category>>();
    }
}

Catalog::Catalog(QObject *parent)
    : QObject(parent),
      m_live(std::make_shared<const std::vector<LiveStream>>()),
      m_liveCats(std::make_shared<const std::vector<Category>>()),
      m_vod(std::make_shared<const std::vector<VodItem>>()),
      m_vodCats(std::make_shared<const std::vector<Category>>()),
      m_series(std::make_shared<const std::vector<SeriesItem>>()),
      m_seriesCats(std::make_shared<const std::vector<Category>>()) {}

namespace {
// A list of another element type, or a null one, leaves the field as it was. Together with the
// constructor's empty lists this keeps the fields from becoming null here.
template <typename List>
void store(List &field, CatalogItems &items) {
    if (auto *list = std::get_if<List>(&items); list && *list) field = std::move(*list);
}
} // namespace

// An unknown name is ignored and the items are discarded.
void Catalog::set(QStringView partName, CatalogItems items) {
    if (auto part = catalogPartFromName(partName)) set(*part, std::move(items));
}

void Catalog::set(CatalogPart part, CatalogItems items) {
    switch (part) {
    case CatalogPart::live: store(m_live, items); break;
    case CatalogPart::liveCats: store(m_liveCats, items); break;
    case CatalogPart::vodCats: store(m_vodCats, items); break;
    case CatalogPart::seriesCats: store(m_seriesCats, items); break;
    case CatalogPart::vod: store(m_vod, items); break;
    case CatalogPart::series: store(m_series, items); break;
    }
}

CatalogItems Catalog::get(CatalogPart part) const {
    switch (part) {
    case CatalogPart::live: return m_live;
    case CatalogPart::liveCats: return m_liveCats;
    case CatalogPart::vodCats: return m_vodCats;
    case CatalogPart::seriesCats: return m_seriesCats;
    case CatalogPart::vod: return m_vod;
    case CatalogPart::series: return m_series;
    }
    return m_liveCats;
}

// Rows that do not parse give an empty list of the right type, so the caller cannot tell a failed
// parse from an empty answer.
CatalogItems Catalog::build(QStringView partName, QByteArray rowsJson) {
    // Any name that is not one of the three item parts builds categories.
    const CatalogPart part = catalogPartFromName(partName).value_or(CatalogPart::liveCats);
    auto parsed = parseCatalogPart(part, std::move(rowsJson));
    if (!parsed) return emptyCatalogItems(part);
    return std::move(parsed->items);
}

namespace {
// A set has no stable order, so known names follow kCatalogParts and the rest come after them
// sorted: "zeta", "vod", "alpha" gives "vod", "alpha", "zeta".
QStringList inPartOrder(const QSet<QString> &names) {
    QStringList out;
    for (CatalogPart p : kCatalogParts) {
        const QString n = catalogPartName(p);
        if (names.contains(n)) out << n;
    }
    QStringList rest;
    for (const QString &n : names)
        if (!catalogPartFromName(n)) rest << n;
    rest.sort();
    return out + rest;
}
} // namespace

QStringList Catalog::pendingNames() const { return inPartOrder(m_pending); }
QStringList Catalog::failedNames() const { return inPartOrder(m_failed); }
