#pragma once
// Pure text functions behind every search, match and grouping of titles.
// Provider catalogues name one film many ways (accents, capitals, "[PT]" or
// "4K |" prefixes, years in brackets, "Dublado" at the end); these reduce
// them to comparable forms. No state, no failure; safe on any thread.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

// The comparison form of any text: lower case, no accents, single spaces.
QString foldText(QStringView text);

// The match key of a title, the same for the versions of one film; the empty
// text when nothing of the title is left.
QString titleKey(QStringView title);
// The same key as bytes: it only ever holds a-z, 0-9 and single spaces, so
// callers that share equal keys can look it up before making a text.
void titleKeyInto(QStringView title, std::string &out);

// The year a title carries, 1900 to 2035, or 0.
int titleYear(QStringView title);

// (title without its year, the year's four digits) or (title, "").
std::pair<QString, QString> splitYear(QStringView title);

// (version tags in title order, base title). Tags: "4k", "fullhd", "hd",
// "hdr", "leg", "dub", "dual", "nacional", "3d", "imax", "atmos", "estendida".
std::pair<QStringList, QString> versionTags(QStringView title);

// The three orders of the movie and series grids, stored by name.
class CatalogOrder {
public:
    enum Value : quint8 { newest, oldest, alphabetical };

    constexpr CatalogOrder(Value v = newest) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // The member whose name equals the text exactly; newest when none does.
    static CatalogOrder parse(QStringView name);
    QString name() const;
    // Key of the label in the text tables.
    QString labelKey() const;

    static constexpr std::array<Value, 3> all = {newest, oldest, alphabetical};

private:
    Value m_value;
};

// A new list of the same items in the given order. dateOf(item) is an integer
// date (0 or less when unknown: those go last); titleOf(item) a title, compared
// folded, code unit by code unit. Ties keep the input order. Each key is
// computed once.
template <typename T, typename DateOf, typename TitleOf>
std::vector<T> orderCatalog(const std::vector<T> &items, CatalogOrder order, DateOf &&dateOf,
                            TitleOf &&titleOf) {
    std::vector<std::size_t> pos(items.size());
    std::iota(pos.begin(), pos.end(), std::size_t(0));
    if (order == CatalogOrder::alphabetical) {
        std::vector<QString> keys;
        keys.reserve(items.size());
        for (const T &item : items) keys.push_back(foldText(titleOf(item)));
        std::stable_sort(pos.begin(), pos.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    } else {
        std::vector<long long> dates;
        dates.reserve(items.size());
        for (const T &item : items) dates.push_back(static_cast<long long>(dateOf(item)));
        const bool newestFirst = order == CatalogOrder::newest;
        std::stable_sort(pos.begin(), pos.end(), [&](std::size_t a, std::size_t b) {
            const long long da = dates[a], db = dates[b];
            const bool ka = da > 0, kb = db > 0;
            if (ka != kb) return ka;  // known dates first
            if (!ka) return false;    // unknown among themselves: input order
            return newestFirst ? da > db : da < db;
        });
    }
    std::vector<T> out;
    out.reserve(items.size());
    for (std::size_t p : pos) out.push_back(items[p]);
    return out;
}
