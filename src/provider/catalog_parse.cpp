// Provider rows to catalogue items, with simdjson's on-demand parser.
//
// Every row is cut down to the members kept for its part (null and empty-text
// members left out) and built from that cut form, which is also what the disk
// cache stores; a row read back from the cache therefore gives the same item.
// Values are taken by their text form whatever their JSON type.
//
// Movies and series also carry their match key in the cut form, as
// "match_key" after the provider's members: computed here once, on the fresh
// parse, and read back with the cache instead of being computed again. The
// member is ours: a provider's reply never sets it.

#include "provider/catalog.h"

#include "base/json_guard.h"
#include "provider/titles.h"
#include "provider/titles_blank.h"

#include <simdjson.h>

#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <iterator>
#include <latch>
#include <cstdio>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace od = simdjson::ondemand;
using simdjson::error_code;

namespace {

enum class RowKind { live, vod, series, cats };

RowKind rowKindOf(CatalogPart part) {
    switch (part) {
    case CatalogPart::live: return RowKind::live;
    case CatalogPart::vod: return RowKind::vod;
    case CatalogPart::series: return RowKind::series;
    default: return RowKind::cats;
    }
}

// The members kept per part, in the order the cut rows hold them.
namespace live {
enum { stream_id, num, name, stream_icon, category_id, epg_channel_id, tv_archive, tv_archive_duration, count };
constexpr std::string_view names[] = {"stream_id", "num", "name", "stream_icon", "category_id",
                                      "epg_channel_id", "tv_archive", "tv_archive_duration"};
} // namespace live
namespace vod {
enum { stream_id, num, name, stream_icon, category_id, rating, container_extension, added, cast, actors,
       director, directors, tmdb, tmdb_id, year, release_date, releasedate, match_key, count };
constexpr std::string_view names[] = {
    "stream_id", "num",    "name",     "stream_icon", "category_id", "rating",
    "container_extension", "added",    "cast",        "actors",      "director",
    "directors", "tmdb",   "tmdb_id",  "year",        "release_date", "releasedate", "match_key"};
} // namespace vod
namespace series {
enum { series_id, num, name, cover, category_id, added, last_modified, rating, plot, cast, director,
       youtube_trailer, backdrop_path, tmdb, tmdb_id, releaseDate, release_date, year, match_key, count };
constexpr std::string_view names[] = {
    "series_id", "num",  "name",     "cover",           "category_id",   "added",
    "last_modified", "rating", "plot", "cast",           "director",      "youtube_trailer",
    "backdrop_path", "tmdb", "tmdb_id", "releaseDate",  "release_date",  "year", "match_key"};
} // namespace series
namespace cats {
enum { category_id, category_name, parent_id, count };
constexpr std::string_view names[] = {"category_id", "category_name", "parent_id"};
} // namespace cats

static_assert(std::size(live::names) == live::count);
static_assert(std::size(vod::names) == vod::count);
static_assert(std::size(series::names) == series::count);
static_assert(std::size(cats::names) == cats::count);
static_assert(vod::match_key == vod::count - 1 && series::match_key == series::count - 1);

// Where the rows come from: a provider's reply, or our own cache file, whose
// rows may hold members of ours (the match key).
enum class RowSource { reply, cache };

bool hasMatchKey(RowKind kind) { return kind == RowKind::vod || kind == RowKind::series; }

constexpr std::size_t kMaxMembers = series::count;

std::span<const std::string_view> membersOf(RowKind kind) {
    switch (kind) {
    case RowKind::live: return live::names;
    case RowKind::vod: return vod::names;
    case RowKind::series: return series::names;
    case RowKind::cats: return cats::names;
    }
    return cats::names;
}

std::string_view trimJsonSpace(std::string_view s) {
    while (!s.empty()) {
        const char c = s.back();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        s.remove_suffix(1);
    }
    return s;
}

// -?(0|[1-9][0-9]*), the JSON grammar of an integer.
bool isJsonIntegerToken(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    if (s.empty() || (s.front() == '0' && s.size() > 1)) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, the JSON grammar of a number.
bool isJsonNumberToken(std::string_view s) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > from;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

// Decimal notation of a JSON number that is not an integer: the shortest
// form that reads back the same, with ".0" for whole values; exponent form
// only for magnitudes where decimal notation would be absurdly long.
std::size_t formatDouble(double d, char *buf, std::size_t cap) {
    if (!std::isfinite(d)) {
        const char *t = std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
        const std::size_t n = std::strlen(t);
        std::memcpy(buf, t, n);
        return n;
    }
    const double a = std::fabs(d);
    const bool plain = a == 0.0 || (a >= 1e-6 && a < 1e21);
    auto r = plain ? std::to_chars(buf, buf + cap, d, std::chars_format::fixed)
                   : std::to_chars(buf, buf + cap, d);
    if (r.ec != std::errc()) return 0;
    std::size_t n = std::size_t(r.ptr - buf);
    if (plain && std::memchr(buf, '.', n) == nullptr && n + 2 <= cap) {
        buf[n++] = '.';
        buf[n++] = '0';
    }
    return n;
}

// A JSON string's contents unescaped with replacement characters for broken
// escapes, for the rare string simdjson refuses (a lone surrogate, say).
void lenientUnescape(std::string_view token, std::string &out) {
    out.clear();
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') token = token.substr(1, token.size() - 2);
    auto put = [&out](char32_t cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
        }
    };
    auto hex4 = [&token](std::size_t at, char32_t &v) {
        if (at + 4 > token.size()) return false;
        v = 0;
        for (std::size_t k = at; k < at + 4; ++k) {
            const char c = token[k];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f') v |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= char32_t(c - 'A' + 10);
            else return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < token.size();) {
        const char c = token[i];
        if (c != '\\') { out += c; ++i; continue; }
        if (i + 1 >= token.size()) { put(0xFFFD); break; }
        const char e = token[i + 1];
        i += 2;
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            char32_t hi = 0;
            if (!hex4(i, hi)) { put(0xFFFD); break; }
            i += 4;
            if (hi >= 0xD800 && hi < 0xDC00 && i + 1 < token.size() && token[i] == '\\' && token[i + 1] == 'u') {
                char32_t lo = 0;
                if (hex4(i + 2, lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
                    i += 6;
                    put(0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00));
                    break;
                }
            }
            put(hi);
            break;
        }
        default:
            // Only the backslash goes: what follows it may be the lead byte
            // of a longer character, which stays whole.
            put(0xFFFD);
            --i;
            break;
        }
    }
}

// `text` (UTF-8) as a JSON string, quotes included.
void escapeJsonString(std::string_view text, std::string &out) {
    out.clear();
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// One member of the row being read.
struct Slot {
    bool present = false;    // kept in the cut row
    std::string_view raw;    // its JSON in the cut row
    std::string_view text;   // its text form, UTF-8
    std::string own;         // storage for raw or text when not in the document
    std::string ownText;
    char num[64];
};

class RowReader {
public:
    RowReader(RowKind kind, RowSource source, const char *docEnd)
        : m_kind(kind), m_members(membersOf(kind)),
          m_read(source == RowSource::reply && hasMatchKey(kind) ? m_members.first(m_members.size() - 1) : m_members),
          m_docEnd(docEnd) {}

    // Reads one object into the slots; the error of a malformed document.
    error_code read(od::object &obj) {
        for (std::size_t i = 0; i < m_members.size(); ++i) m_slots[i].present = false;
        for (auto fieldResult : obj) {
            od::field field;
            if (auto err = std::move(fieldResult).get(field)) return err;
            std::string_view key;
            if (auto err = keyOf(field).get(key)) return err;
            const int index = indexOf(key);
            if (index < 0) continue;  // skipped unread
            if (auto err = readValue(m_slots[std::size_t(index)], field.value(), isBackdrop(index))) return err;
        }
        return simdjson::SUCCESS;
    }

    bool has(int index) const { return m_slots[std::size_t(index)].present; }

    // Puts the item's match key into the cut row. Keys hold only a-z, 0-9
    // and spaces: their JSON is the text in quotes.
    void keepKey(const QString &key) {
        Slot &s = m_slots[m_members.size() - 1];
        s.present = !key.isEmpty();
        if (!s.present) return;
        s.own.clear();
        s.own.push_back('"');
        for (QChar c : key) s.own.push_back(char(c.unicode()));
        s.own.push_back('"');
        s.raw = s.own;
    }
    std::string_view text(int index) const {
        const Slot &s = m_slots[std::size_t(index)];
        return s.present ? s.text : std::string_view();
    }

    // Appends the cut row: kept members in list order, compact.
    void writeCut(QByteArray &out, qsizetype &used) const {
        qsizetype need = 2;
        for (std::size_t i = 0; i < m_members.size(); ++i)
            if (m_slots[i].present) need += qsizetype(m_members[i].size() + m_slots[i].raw.size()) + 4;
        if (used + need > out.size()) out.resize(std::max(out.size() * 2, used + need + 4096));
        char *d = out.data() + used;
        *d++ = '{';
        bool first = true;
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            const Slot &s = m_slots[i];
            if (!s.present) continue;
            if (!first) *d++ = ',';
            first = false;
            *d++ = '"';
            std::memcpy(d, m_members[i].data(), m_members[i].size());
            d += m_members[i].size();
            *d++ = '"';
            *d++ = ':';
            std::memcpy(d, s.raw.data(), s.raw.size());
            d += s.raw.size();
        }
        *d++ = '}';
        used = d - out.data();
    }

private:
    // The key as written when it holds no escape (all the names we keep), so
    // keys are compared in place instead of being copied out one by one.
    simdjson::simdjson_result<std::string_view> keyOf(od::field &field) {
        const char *start = field.key().raw();
        const char *p = start;
        while (p < m_docEnd && *p != '"' && *p != '\\') ++p;
        if (p < m_docEnd && *p == '"') return std::string_view(start, std::size_t(p - start));
        return field.unescaped_key();
    }

    bool isBackdrop(int index) const { return m_kind == RowKind::series && index == series::backdrop_path; }

    int indexOf(std::string_view key) const {
        for (std::size_t i = 0; i < m_read.size(); ++i) {
            const std::string_view m = m_read[i];
            if (m.size() == key.size() && m[0] == key[0] && std::memcmp(m.data(), key.data(), m.size()) == 0)
                return int(i);
        }
        return -1;
    }

    static error_code minified(std::string_view raw, std::string &out) {
        out.resize(raw.size());
        std::size_t len = 0;
        if (auto err = simdjson::minify(raw.data(), raw.size(), out.data(), len)) return err;
        out.resize(len);
        return simdjson::SUCCESS;
    }

    // An array or object: kept minified in the row, with no text form.
    template <typename Container>
    static error_code keepMinified(Container &c, Slot &s) {
        std::string_view raw;
        if (auto err = c.raw_json().get(raw)) return err;
        if (auto err = minified(raw, s.own)) return err;
        s.raw = s.own;
        s.text = {};
        return simdjson::SUCCESS;
    }

    // The text form and cut-row JSON of one value; arrays and objects have no
    // text form (a wrong type gives the empty text) but are kept in the row.
    error_code scalar(Slot &s, od::value &v, od::json_type type) {
        switch (type) {
        case od::json_type::string: {
            std::string_view token;
            token = v.raw_json_token();
            s.raw = trimJsonSpace(token);
            std::string_view str;
            if (v.get_string().get(str) == simdjson::SUCCESS) {
                s.text = str;
            } else {
                lenientUnescape(s.raw, s.ownText);
                s.text = s.ownText;
                // The cut row keeps the mended text, so it is plain JSON.
                escapeJsonString(s.ownText, s.own);
                s.raw = s.own;
                ++repaired();
            }
            return simdjson::SUCCESS;
        }
        case od::json_type::number: {
            std::string_view token;
            token = v.raw_json_token();
            s.raw = trimJsonSpace(token);
            od::number n;
            if (v.get_number().get(n) != simdjson::SUCCESS) {
                // Integers beyond 64 bits: the digits are their decimal form.
                if (isJsonIntegerToken(s.raw)) {
                    s.text = s.raw;
                    return simdjson::SUCCESS;
                }
                if (!isJsonNumberToken(s.raw)) return simdjson::NUMBER_ERROR;
                // A number beyond any range (1e400): this value alone is dropped.
                s.raw = {};
                s.text = {};
                ++repaired();
                return simdjson::SUCCESS;
            }
            std::size_t len = 0;
            switch (n.get_number_type()) {
            case od::number_type::signed_integer:
                len = std::size_t(std::to_chars(s.num, s.num + sizeof s.num, n.get_int64()).ptr - s.num);
                break;
            case od::number_type::unsigned_integer:
                len = std::size_t(std::to_chars(s.num, s.num + sizeof s.num, n.get_uint64()).ptr - s.num);
                break;
            case od::number_type::floating_point_number:
                if (isJsonIntegerToken(s.raw)) {  // an integer too long for 64 bits
                    s.text = s.raw;
                    return simdjson::SUCCESS;
                }
                len = formatDouble(n.get_double(), s.num, sizeof s.num);
                break;
            }
            s.text = std::string_view(s.num, len);
            return simdjson::SUCCESS;
        }
        case od::json_type::boolean: {
            bool b = false;
            if (auto err = v.get_bool().get(b)) return err;
            s.raw = s.text = b ? std::string_view("true") : std::string_view("false");
            return simdjson::SUCCESS;
        }
        case od::json_type::null: {
            bool isNull = false;
            if (auto err = v.is_null().get(isNull)) return err;
            if (!isNull) return simdjson::N_ATOM_ERROR;
            s.raw = "null";
            s.text = {};
            return simdjson::SUCCESS;
        }
        case od::json_type::array: {
            od::array a;
            if (auto err = v.get_array().get(a)) return err;
            return keepMinified(a, s);
        }
        case od::json_type::object: {
            od::object o;
            if (auto err = v.get_object().get(o)) return err;
            return keepMinified(o, s);
        }
        }
        return simdjson::INCORRECT_TYPE;
    }

    error_code readValue(Slot &s, od::value &v, bool backdrop) {
        od::json_type type;
        if (auto err = v.type().get(type)) return err;
        s.present = false;
        if (backdrop) {
            // A text stays; an array keeps its first element only; anything
            // else is left out.
            if (type == od::json_type::string) {
                if (auto err = scalar(s, v, type)) return err;
                s.present = s.raw.size() > 2;
                return simdjson::SUCCESS;
            }
            if (type != od::json_type::array) return simdjson::SUCCESS;
            od::array a;
            if (auto err = v.get_array().get(a)) return err;
            for (auto elementResult : a) {
                od::value element;
                if (auto err = std::move(elementResult).get(element)) return err;
                od::json_type elementType;
                if (auto err = element.type().get(elementType)) return err;
                if (auto err = scalar(s, element, elementType)) return err;
                if (s.raw.empty()) break;  // its value was dropped
                std::string wrapped;
                wrapped.reserve(s.raw.size() + 2);
                wrapped.push_back('[');
                wrapped.append(s.raw.data(), s.raw.size());
                wrapped.push_back(']');
                m_backdrop.swap(wrapped);
                s.raw = m_backdrop;
                s.present = true;
                break;
            }
            return simdjson::SUCCESS;
        }
        if (type == od::json_type::null) {
            bool isNull = false;
            if (auto err = v.is_null().get(isNull)) return err;
            return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
        }
        if (auto err = scalar(s, v, type)) return err;
        s.present = !s.raw.empty() && !(type == od::json_type::string && s.raw.size() <= 2);
        return simdjson::SUCCESS;
    }

public:
    // Values mended or dropped so far (see ParsedPart::repaired).
    int &repaired() { return m_repaired; }

private:

    RowKind m_kind;
    std::span<const std::string_view> m_members;  // what the cut row holds
    std::span<const std::string_view> m_read;     // what is read of a row
    const char *m_docEnd;
    std::array<Slot, kMaxMembers> m_slots{};
    std::string m_backdrop;
    int m_repaired = 0;
};

// ---- text forms to item fields ----

QString qs(std::string_view s) {
    if (s.empty()) return QString();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool isAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// An optionally signed decimal integer, blanks around it ignored.
std::optional<qint64> parseInteger(std::string_view s) {
    while (!s.empty() && isAsciiBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isAsciiBlank(s.back())) s.remove_suffix(1);
    if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80)) {
        // Wider blanks (no-break space and the like) around it.
        const QString t = trimText(qs(s));
        const QByteArray b = t.toUtf8();
        if (b.size() == qsizetype(s.size())) return std::nullopt;
        return parseInteger(std::string_view(b.constData(), std::size_t(b.size())));
    }
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    const quint64 limit = negative ? (quint64(1) << 63) : quint64(std::numeric_limits<qint64>::max());
    quint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const quint64 d = quint64(c - '0');
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return negative ? qint64(0 - v) : qint64(v);
}

qint64 integerOr0(std::string_view s) { return parseInteger(s).value_or(0); }

int intOr0(std::string_view s) {
    const auto v = parseInteger(s);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return 0;
    return int(*v);
}

QString trimmedText(std::string_view s) { return trimText(qs(s)); }

bool isAscii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// ASCII values that repeat across rows share one string instead of one
// allocation per row. An open-addressed table of one cache line per slot,
// holding the text of a short value beside its string. The table is far
// larger than what stays in cache while a part streams through, so a lookup
// is begun early (the slot fetched) and taken last, with other work of the
// row in between.
class Interner {
public:
    // At most `maxEntries` values of at most `maxLength` bytes are kept.
    Interner(std::size_t maxLength, std::size_t maxEntries)
        : m_maxLength(maxLength), m_maxEntries(maxEntries), m_slots(64) {}

    struct Probe {
        std::string_view text;
        std::uint64_t hash = 0;  // 0: not kept here
    };

    Probe begin(std::string_view s) const {
        if (s.empty() || s.size() > m_maxLength || !isAscii(s)) return {s, 0};
        const Probe p{s, hashOf(s)};
        __builtin_prefetch(&m_slots[home(p.hash)]);
        return p;
    }
    QString take(const Probe &p) {
        if (p.hash == 0) return qs(p.text);
        Slot &slot = find(p.hash, p.text);
        if (slot.hash != 0) return slot.value;
        QString text = QString::fromLatin1(p.text.data(), qsizetype(p.text.size()));
        if (m_used < m_maxEntries) {
            ++m_used;
            slot.hash = p.hash;
            slot.value = text;
            slot.length = quint8(std::min(p.text.size(), sizeof slot.text));
            std::memcpy(slot.text, p.text.data(), slot.length);
            // Kept at most half full, so probes stay short.
            if (2 * m_used > m_slots.size()) grow();
        }
        return text;
    }
    QString get(std::string_view s) { return take(begin(s)); }

private:
    struct alignas(64) Slot {
        std::uint64_t hash = 0;  // 0: free
        QString value;
        quint8 length = 0;  // of the text kept here, the whole value when below its room
        char text[31];
    };

    static bool same(const Slot &slot, std::string_view s) {
        if (slot.value.size() != qsizetype(s.size())) return false;
        if (s.size() < sizeof slot.text) return std::memcmp(slot.text, s.data(), s.size()) == 0;
        const char16_t *d = reinterpret_cast<const char16_t *>(slot.value.constData());
        for (std::size_t i = 0; i < s.size(); ++i)
            if (d[i] != char16_t(s[i])) return false;
        return true;
    }

    std::size_t home(std::uint64_t h) const { return std::size_t(h >> 1) & (m_slots.size() - 1); }

    // The slot holding `s`, or the free one where it would go.
    Slot &find(std::uint64_t h, std::string_view s) {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = home(h);; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.hash == 0 || (slot.hash == h && same(slot, s))) return slot;
        }
    }

    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (Slot &slot : old) {
            if (slot.hash == 0) continue;
            std::size_t i = home(slot.hash);
            while (m_slots[i].hash != 0) i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    static std::uint64_t hashOf(std::string_view s) {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        }
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, s.size() - i);
        h = (h ^ w) * 0x94D049BB133111EBULL;
        h ^= h >> 29;
        return h | 1;
    }

    const std::size_t m_maxLength;
    const std::size_t m_maxEntries;
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

// The texts of many rows packed side by side into shared blocks: each string
// points into a block and counts as one of its holders, instead of taking an
// allocation (with its header and the allocator's rounding) of its own. The
// strings are ordinary shared strings: changing one copies it out first, and
// a block goes with the last string in it. Blocks start small and grow, so a
// single row keeps little alive.
class TextPack {
public:
    QString utf8(std::string_view s) { return put(s, false); }
    QString trimmedUtf8(std::string_view s) { return put(s, true); }

private:
    // Longer texts are rare and get an allocation of their own.
    static constexpr qsizetype kMaxUnits = 512;
    static constexpr qsizetype kFirstBlock = 256;
    static constexpr qsizetype kLastBlock = 8192;

    QString put(std::string_view s, bool trim) {
        if (s.empty()) return QString();
        // UTF-8 never takes fewer bytes than UTF-16 units.
        if (qsizetype(s.size()) > kMaxUnits) return trim ? trimmedText(s) : qs(s);
        char16_t *at = room(qsizetype(s.size()));
        qsizetype n = 0;
        if (isAscii(s)) {
            for (std::size_t i = 0; i < s.size(); ++i) at[i] = char16_t(s[i]);
            n = qsizetype(s.size());
        } else {
            QChar *out = reinterpret_cast<QChar *>(at);
            n = m_decoder.appendToBuffer(out, QByteArrayView(s.data(), qsizetype(s.size()))) - out;
        }
        if (trim) {
            const QStringView kept = trimView(QStringView(at, n));
            if (kept.isEmpty()) return QString();
            if (kept.data() != reinterpret_cast<const QChar *>(at))
                std::memmove(at, kept.data(), std::size_t(kept.size()) * sizeof(char16_t));
            n = kept.size();
        }
        return finish(at, n);
    }

    // Room for `n` units and the terminating null.
    char16_t *room(qsizetype n) {
        if (!m_block.d_ptr() || m_used + n + 1 > m_capacity) {
            const qsizetype next = m_capacity == 0 ? kFirstBlock : std::min(m_capacity * 2, kLastBlock);
            m_capacity = std::max(next, n + 1);
            auto [header, data] = QTypedArrayData<char16_t>::allocate(m_capacity);
            if (!header) throw std::bad_alloc();
            m_block = QString::DataPointer(header, data, 0);
            m_used = 0;
        }
        return m_block.data() + m_used;
    }

    QString finish(char16_t *at, qsizetype n) {
        if (n == 0) return QString();
        at[n] = u'\0';
        m_used = (at - m_block.data()) + n + 1;
        m_block.d_ptr()->ref();
        return QString(QString::DataPointer(m_block.d_ptr(), at, n));
    }

    QString::DataPointer m_block;  // the writer's own hold on the current block
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
    // Reply bodies are valid UTF-8 by now. A byte-order mark leading a text
    // is dropped, as QString::fromUtf8 does.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// What the builders of one reader share from row to row: short values
// (category ids, ratings, container extensions) and match keys, which the
// versions of one title have in common.
struct RowShare {
    Interner values{24, 4096};
    Interner keys{96, 8192};
    TextPack texts;
    std::string key;

    // The row's own key when it carries one (a cache row), else the name's;
    // looked up with Interner::take once the rest of the row is built.
    Interner::Probe beginKey(const RowReader &r, int member, const QString &name) {
        if (r.has(member)) return keys.begin(r.text(member));
        titleKeyInto(name, key);
        return keys.begin(key);
    }
};

QString tmdbIdOf(const RowReader &r, int tmdb, int tmdbId, TextPack &texts) {
    for (int index : {tmdb, tmdbId}) {
        const auto v = parseInteger(r.text(index));  // blanks around are ignored there
        if (v && *v > 0) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, *v).ptr;
            return texts.utf8(std::string_view(digits, std::size_t(end - digits)));
        }
    }
    return QString();
}

// The year a member carries: its first four characters, 1900 to 2035.
int yearOfText(std::string_view s) {
    while (!s.empty() && isAsciiBlank(s.front())) s.remove_prefix(1);
    if (s.size() < 4) return 0;
    bool ascii = true;
    for (std::size_t i = 0; i < 4; ++i) ascii = ascii && static_cast<unsigned char>(s[i]) < 0x80;
    if (ascii) {
        // Four ASCII characters lead the trimmed text; any blank among them
        // leaves fewer than four digits, so no year, as after trimming.
        const auto v = parseInteger(s.substr(0, 4));
        return v && *v >= 1900 && *v <= 2035 ? int(*v) : 0;
    }
    const QString t = trimmedText(s);
    if (t.size() < 4) return 0;
    const QByteArray head = QStringView(t).first(4).toUtf8();
    const auto v = parseInteger(std::string_view(head.constData(), std::size_t(head.size())));
    return v && *v >= 1900 && *v <= 2035 ? int(*v) : 0;
}

int yearOf(const RowReader &r, std::initializer_list<int> members, const QString &name) {
    for (int index : members)
        if (int y = yearOfText(r.text(index))) return y;
    return titleYear(name);
}

} // namespace

struct CatalogKeyFill {
    template <typename T>
    static void set(T &item, QString key) { item.m_matchKey.set(std::move(key)); }
};

namespace {

Category buildCategory(const RowReader &r, RowShare &) {
    Category c;
    c.id = qs(r.text(cats::category_id));
    c.name = trimmedText(r.text(cats::category_name));
    return c;
}

LiveStream buildLive(const RowReader &r, RowShare &share) {
    Interner &shared = share.values;
    LiveStream l;
    TextPack &texts = share.texts;
    l.streamId = texts.utf8(r.text(live::stream_id));
    l.name = texts.utf8(r.text(live::name));
    l.categoryId = shared.get(r.text(live::category_id));
    l.num = texts.utf8(r.text(live::num));
    l.icon = texts.utf8(r.text(live::stream_icon));
    l.epgChannelId = texts.utf8(r.text(live::epg_channel_id));
    l.archive = r.text(live::tv_archive) == "1";
    l.archiveDays = intOr0(r.text(live::tv_archive_duration));
    return l;
}

VodItem buildVod(const RowReader &r, RowShare &share) {
    Interner &shared = share.values;
    TextPack &texts = share.texts;
    VodItem v;
    v.name = texts.trimmedUtf8(r.text(vod::name));
    const Interner::Probe key = share.beginKey(r, vod::match_key, v.name);
    v.streamId = texts.utf8(r.text(vod::stream_id));
    v.categoryId = shared.get(r.text(vod::category_id));
    v.icon = texts.utf8(r.text(vod::stream_icon));
    v.rating = shared.get(r.text(vod::rating));
    v.containerExt = shared.get(r.text(vod::container_extension));
    v.added = integerOr0(r.text(vod::added));
    v.cast = texts.utf8(r.has(vod::cast) ? r.text(vod::cast) : r.text(vod::actors));
    v.director = texts.utf8(r.has(vod::director) ? r.text(vod::director) : r.text(vod::directors));
    v.tmdbId = tmdbIdOf(r, vod::tmdb, vod::tmdb_id, texts);
    v.year = yearOf(r, {vod::year, vod::release_date, vod::releasedate}, v.name);
    CatalogKeyFill::set(v, share.keys.take(key));
    return v;
}

SeriesItem buildSeries(const RowReader &r, RowShare &share) {
    Interner &shared = share.values;
    TextPack &texts = share.texts;
    SeriesItem s;
    s.name = texts.trimmedUtf8(r.text(series::name));
    const Interner::Probe key = share.beginKey(r, series::match_key, s.name);
    s.seriesId = texts.utf8(r.text(series::series_id));
    s.categoryId = shared.get(r.text(series::category_id));
    s.cover = texts.utf8(r.text(series::cover));
    s.lastModified = integerOr0(r.text(series::last_modified));
    s.added = integerOr0(r.text(series::added));
    s.rating = shared.get(r.text(series::rating));
    s.plot = texts.utf8(r.text(series::plot));
    s.cast = texts.utf8(r.text(series::cast));
    s.director = texts.utf8(r.text(series::director));
    s.backdropPath = texts.utf8(r.text(series::backdrop_path));
    s.tmdbId = tmdbIdOf(r, series::tmdb, series::tmdb_id, texts);
    s.year = yearOf(r, {series::releaseDate, series::release_date, series::year}, s.name);
    CatalogKeyFill::set(s, share.keys.take(key));
    return s;
}

// Cut rows are handed to a sink in pieces of about this size, so a large part
// never holds all of them in memory.
constexpr qsizetype kCutFlushBytes = 256 * 1024;

// Where the cut rows go: all into `buffer`, or in pieces to `sink` (then
// `buffer` is only scratch). A sink that fails is not called again.
struct CutOut {
    QByteArray *buffer = nullptr;
    const CutRowsSink *sink = nullptr;
    bool sinkOk = true;
    qsizetype used = 0;

    void flush() {
        if (sink && used > 0) {
            if (sinkOk) sinkOk = (*sink)(buffer->constData(), used);
            used = 0;
        }
    }
    void put(char c) {
        if (used + 1 > buffer->size()) buffer->resize(std::max<qsizetype>(buffer->size() * 2, 4096));
        buffer->data()[used++] = c;
    }
};

bool hasTrailingContent(od::document &doc);

// Rows of one window (a JSON array of whole elements) appended to `items`.
template <typename T, typename Build>
error_code readWindow(od::array &rows, RowReader &reader, CutOut *cut, Build build, RowShare &shared,
                      std::vector<T> &items) {
    for (auto elementResult : rows) {
        od::value element;
        if (auto err = std::move(elementResult).get(element)) return err;
        od::json_type type;
        if (auto err = element.type().get(type)) return err;
        if (type != od::json_type::object) continue;  // only objects are rows
        od::object obj;
        if (auto err = element.get_object().get(obj)) return err;
        if (auto err = reader.read(obj)) return err;
        items.push_back(build(reader, shared));
        if (cut) {
            if constexpr (std::is_same_v<T, VodItem> || std::is_same_v<T, SeriesItem>) reader.keepKey(items.back().matchKey());
            cut->put(',');
            reader.writeCut(*cut->buffer, cut->used);
        }
    }
    return simdjson::SUCCESS;
}

// A JSON array's text cut into windows of whole elements at its top-level
// commas, so that each window parses on its own with a small parser instead
// of one parser over a reply of 100 MB (simdjson's index alone takes about
// as much memory as the text). Only the nesting and the strings are
// followed here; simdjson checks everything else window by window.
struct ArrayWindows {
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // [begin, end) of the elements' text
    std::size_t elements = 0;                                  // an upper bound for the rows
    // The cuts are guesses each window's reader checks (see guessWindows);
    // `elements` is 0 then.
    bool guessed = false;
    std::size_t textSize = 0;  // of the whole array text, from its start
};

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The place of the quote that closes the text starting at `i` (just after its
// opening quote), or none when it does not close before `n`. Texts are most
// of a list: their ends are found with memchr.
std::optional<std::size_t> textEnd(const char *p, std::size_t i, std::size_t n) {
    for (;;) {
        if (i >= n) return std::nullopt;
        const auto *quote = static_cast<const char *>(std::memchr(p + i, '"', n - i));
        if (!quote) return std::nullopt;
        const std::size_t q = std::size_t(quote - p);
        const auto *escape = static_cast<const char *>(std::memchr(p + i, '\\', q - i));
        if (!escape) return q;
        i = std::size_t(escape - p) + 2;  // an escaped character
    }
}

std::optional<ArrayWindows> splitFrom(const char *p, std::size_t i, std::size_t n, std::size_t target);

std::optional<ArrayWindows> splitArray(const char *p, std::size_t n, std::size_t target) {
    std::size_t i = 0;
    while (i < n && isJsonSpace(p[i])) ++i;
    if (i >= n || p[i] != '[') return std::nullopt;
    return splitFrom(p, i + 1, n, target);
}

// The elements from `i` (just after the opening bracket or a top-level comma)
// to the array's end.
std::optional<ArrayWindows> splitFrom(const char *p, std::size_t i, std::size_t n, std::size_t target) {
    ArrayWindows out;
    std::size_t start = i;
    std::size_t depth = 0;
    bool content = false;  // anything but blanks since the last top-level comma
    for (;;) {
        if (i >= n) return std::nullopt;  // the array never closes
        const char c = p[i];
        if (c == '"') {
            content = true;
            const auto end = textEnd(p, i + 1, n);
            if (!end) return std::nullopt;
            i = *end;
        } else if (c == '{' || c == '[') {
            content = true;
            // Nesting no real row has is refused before anything reads it.
            if (++depth >= std::size_t(kMaxJsonDepth)) return std::nullopt;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                if (c != ']') return std::nullopt;
                if (content) ++out.elements;
                out.spans.emplace_back(start, i);
                break;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            ++out.elements;
            content = false;
            if (i - start >= target) {
                out.spans.emplace_back(start, i);
                start = i + 1;
            }
        } else if (!isJsonSpace(c)) {
            content = true;
        }
        ++i;
    }
    for (++i; i < n; ++i)
        if (!isJsonSpace(p[i])) return std::nullopt;  // something after the array
    if (out.spans.size() > 1) {
        // A cut at a comma must leave an element on both sides ("[1,]" is no
        // array, though "[1" "]" and "[" "]" would each parse).
        for (const auto &[b, e] : out.spans) {
            std::size_t k = b;
            while (k < e && isJsonSpace(p[k])) ++k;
            if (k == e) return std::nullopt;
        }
    }
    return out;
}

constexpr std::size_t kWindowBytes = 256 << 10;

// Readers besides the calling thread for the windows of one large part: the
// windows parse on their own, so a part is read a few windows at a time.
// One core is left to the main loop.
int windowReaders() {
    static const int n = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
    return n;
}

QThreadPool &windowPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, windowReaders() - 1));
        return p;
    }();
    return *pool;
}

// Runs work(0) .. work(count - 1), `width` at a time: one part on the calling
// thread, the rest on the window pool.
template <typename Work>
void sideBySide(std::size_t count, const Work &work) {
    const std::size_t width = std::min<std::size_t>(std::size_t(windowReaders()), count);
    if (width <= 1) {
        for (std::size_t k = 0; k < count; ++k) work(k);
        return;
    }
    std::latch done(std::ptrdiff_t(width - 1));
    const auto lane = [&work, count, width](std::size_t from) {
        for (std::size_t k = from; k < count; k += width) work(k);
    };
    for (std::size_t l = 1; l < width; ++l) {
        windowPool().start([&lane, &done, l] {
            lane(l);
            done.count_down();
        });
    }
    lane(0);
    done.wait();
}

// Whether [p + b, p + e) holds whole elements of an array: texts closed,
// nesting back where it began and never deeper than the bound.
bool wholeElements(const char *p, std::size_t b, std::size_t e) {
    std::size_t depth = 0;
    for (std::size_t i = b; i < e; ++i) {
        const char c = p[i];
        if (c == '"') {
            const auto end = textEnd(p, i + 1, e);
            if (!end) return false;
            i = *end;
        } else if (c == '{' || c == '[') {
            if (++depth >= std::size_t(kMaxJsonDepth)) return false;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return false;
            --depth;
        }
    }
    return depth == 0;
}

// A large array cut into windows without following it from end to end (a
// serial walk that would hold up the readers): each cut is guessed at a "},{"
// past every `target` bytes, and each window's reader checks its window
// first. A guess inside a text or a nested value leaves the window before it
// open, which the check refuses: from there on the array is split exactly.
// With `checkNow` the windows are checked here, side by side, before anything
// reads them (none when one fails), for a caller that must still have the
// whole text when it is no single array.
std::optional<ArrayWindows> guessWindows(const char *p, std::size_t n, std::size_t target, bool checkNow) {
    std::size_t s = 0, t = n;
    while (s < t && isJsonSpace(p[s])) ++s;
    while (t > s && isJsonSpace(p[t - 1])) --t;
    if (t - s < 2 || p[s] != '[' || p[t - 1] != ']') return std::nullopt;
    ++s;
    --t;
    if (t - s < 4 * target) return std::nullopt;
    ArrayWindows out;
    out.guessed = true;
    out.textSize = n;
    std::size_t start = s;
    constexpr std::string_view cut = "},{";
    while (t - start > 2 * target) {
        const std::size_t from = start + target;
        const std::size_t span = std::min(t - from, 4 * target);
        const auto *at = static_cast<const char *>(memmem(p + from, span, cut.data(), cut.size()));
        if (!at) return std::nullopt;
        const std::size_t comma = std::size_t(at - p) + 1;
        out.spans.emplace_back(start, comma);
        start = comma + 1;
    }
    out.spans.emplace_back(start, t);
    if (checkNow) {
        std::vector<char> whole(out.spans.size(), 0);
        sideBySide(out.spans.size(), [&](std::size_t k) {
            whole[k] = wholeElements(p, out.spans[k].first, out.spans[k].second);
        });
        if (std::find(whole.begin(), whole.end(), 0) != whole.end()) return std::nullopt;
        out.guessed = false;
    }
    return out;
}

// The windows of an array text: guessed and checked when it is large, else
// (or when a guess fails) split exactly.
std::optional<ArrayWindows> windowsOf(const char *p, std::size_t n, bool checkNow) {
    if (auto guessed = guessWindows(p, n, kWindowBytes, checkNow)) return guessed;
    return splitArray(p, n, kWindowBytes);
}

// Gives the pages of `bytes` below `upTo` back to the system: the caller owns
// the only reference, has read them for the last time, and frees the rest
// soon after. Pages holding anything else are never touched.
void discardBelow(const QByteArray &bytes, const char *upTo, const char *&discarded) {
#ifdef Q_OS_LINUX
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto from = (std::uintptr_t(discarded) + page - 1) & ~(page - 1);
    const auto to = std::uintptr_t(upTo) & ~(page - 1);
    if (to >= from + 64 * page) {
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
        discarded = reinterpret_cast<const char *>(to);
    }
    Q_UNUSED(bytes);
#else
    Q_UNUSED(bytes);
    Q_UNUSED(upTo);
    Q_UNUSED(discarded);
#endif
}

// What one reader keeps from window to window.
struct WindowReader {
    od::parser parser;
    std::string buffer;
    std::string mended;
    RowShare shared;
};

// One window's rows, and its cut rows (each one after a comma).
template <typename T>
struct WindowOut {
    std::vector<T> items;
    QByteArray cut;
    CutOut cutOut;
    int repaired = 0;
    error_code err = simdjson::SUCCESS;
    bool badGuess = false;  // the window's guessed cuts are not whole elements
};

// Reads the window [b, e) of the array text at `p` into `out`.
template <typename T, typename Build>
void readOneWindow(const char *p, std::size_t b, std::size_t e, RowKind kind, RowSource source, bool cutRows,
                   bool guessed, Build build, WindowReader &r, WindowOut<T> &out) {
    const bool mend = source == RowSource::reply;
    try {
        out.items.clear();
        out.repaired = 0;
        out.cutOut = CutOut();
        out.badGuess = false;
        out.err = simdjson::SUCCESS;
        if (guessed && !wholeElements(p, b, e)) {
            out.badGuess = true;
            return;
        }
        if (cutRows) {
            out.cutOut.buffer = &out.cut;
            if (out.cut.size() < qsizetype(e - b) + 64) out.cut.resize(qsizetype(e - b) + 64);
        }
        CutOut *cut = cutRows ? &out.cutOut : nullptr;
        r.buffer.clear();
        r.buffer.reserve(e - b + 2 + simdjson::SIMDJSON_PADDING);
        r.buffer.push_back('[');
        r.buffer.append(p + b, e - b);
        r.buffer.push_back(']');
        const auto readText = [&](std::string_view text, std::size_t capacity) -> error_code {
            out.items.clear();
            out.cutOut.used = 0;
            simdjson::padded_string_view json(text.data(), text.size(), capacity);
            od::document doc;
            RowReader reader(kind, source, text.data() + text.size());
            error_code err = r.parser.iterate(json).get(doc);
            od::array rows;
            if (!err) err = doc.get_array().get(rows);
            if (!err) err = readWindow<T>(rows, reader, cut, build, r.shared, out.items);
            if (!err && hasTrailingContent(doc)) err = simdjson::TRAILING_CONTENT;
            if (!err) out.repaired += reader.repaired();
            return err;
        };
        out.err = readText(r.buffer, r.buffer.capacity());
        // Our own files are read as they are: nothing there is mended.
        if (!out.err || !mend) return;
        // Raw control characters in a text (a tab in a plot, say) make
        // simdjson refuse the whole window: escape them and read it again,
        // so one bad value does not lose the part. Anything else stays an
        // error.
        int fixes = 0;
        const auto text = guardJsonText(r.buffer, JsonRepair::lenient, r.mended, &fixes);
        if (!text || fixes == 0) {
            out.err = simdjson::TAPE_ERROR;
            return;
        }
        r.mended.reserve(r.mended.size() + simdjson::SIMDJSON_PADDING);
        out.err = readText(r.mended, r.mended.capacity());
        out.repaired += fixes;
    } catch (...) {
        out.err = simdjson::MEMALLOC;
    }
}

// Every row of the JSON array in [p, p + n) (which lies in `owner`), window
// by window; `release` lets the windows already read go back to the system.
// With `repaired` a window simdjson refuses is mended and read again (the
// count of values mended goes there); without it the refusal stands.
// Windows are read a few at a time, side by side, and taken in order.
template <typename T, typename Build>
error_code readArrayText(const char *p, const ArrayWindows *windows, const QByteArray &owner, bool release,
                         RowKind kind, RowSource source, CutOut *cut, Build build, CatalogItems &out, int *repaired) {
    auto items = std::make_shared<std::vector<T>>();
    items->reserve(windows->elements);
    std::vector<std::pair<std::size_t, std::size_t>> spans = windows->spans;
    bool guessed = windows->guessed;
    const std::size_t totalBytes = spans.empty() ? 0 : spans.back().second - spans.front().first;
    const std::size_t width = std::min<std::size_t>(std::size_t(windowReaders()), spans.size());
    std::vector<WindowReader> readers(width);
    std::vector<WindowOut<T>> outs(width);
    const char *discarded = owner.constData();
    if (cut) cut->put('[');
    bool anyRow = false;
    for (std::size_t at = 0; at < spans.size();) {
        const std::size_t count = std::min(width, spans.size() - at);
        const auto readSlot = [&, at](std::size_t k) {
            readOneWindow<T>(p, spans[at + k].first, spans[at + k].second, kind, source, cut != nullptr, guessed,
                             build, readers[k], outs[k]);
        };
        sideBySide(count, readSlot);
        // The windows before a failed guess hold whole elements; the rest of
        // the array is split exactly (its end, with the closing bracket, is
        // where the guesses stopped).
        std::size_t taken = count;
        for (std::size_t k = 0; k < count; ++k) {
            if (!outs[k].badGuess) continue;
            const std::size_t from = spans[at + k].first;
            auto rest = splitFrom(p, from, windows->textSize, kWindowBytes);
            if (!rest) return simdjson::TAPE_ERROR;
            spans.resize(at + k);
            spans.insert(spans.end(), rest->spans.begin(), rest->spans.end());
            guessed = false;
            taken = k;
            break;
        }
        if (release && taken > 0) discardBelow(owner, p + spans[at + taken - 1].second, discarded);
        for (std::size_t k = 0; k < taken; ++k) {
            WindowOut<T> &w = outs[k];
            if (w.err) return w.err;
            if (repaired) *repaired += w.repaired;
            if (items->capacity() == 0 && totalBytes > 0) {
                // Guessed cuts count no rows: the first window tells how
                // many the whole array holds, about.
                const std::size_t bytes = spans[at + k].second - spans[at + k].first;
                const double perByte = double(w.items.size()) / double(std::max<std::size_t>(1, bytes));
                items->reserve(std::size_t(perByte * double(totalBytes) * 1.03) + 64);
            }
            std::move(w.items.begin(), w.items.end(), std::back_inserter(*items));
            w.items.clear();
            if (cut && w.cutOut.used > 0) {
                // Each row came after a comma; the first row of all has none.
                const qsizetype skip = anyRow ? 0 : 1;
                anyRow = true;
                const char *bytes = w.cut.constData() + skip;
                const qsizetype size = w.cutOut.used - skip;
                if (cut->sink) {
                    cut->flush();
                    if (cut->sinkOk) cut->sinkOk = (*cut->sink)(bytes, size);
                } else {
                    if (cut->used + size > cut->buffer->size()) cut->buffer->resize(cut->used + size + 4096);
                    std::memcpy(cut->buffer->data() + cut->used, bytes, std::size_t(size));
                    cut->used += size;
                }
            }
        }
        at += taken;
    }
    if (cut) {
        cut->put(']');
        cut->flush();
    }
    // A little room left over is cheaper than moving every item once more.
    if (items->capacity() - items->size() > items->size() / 16 + 64) items->shrink_to_fit();
    out = std::shared_ptr<const std::vector<T>>(std::move(items));
    return simdjson::SUCCESS;
}

// Every row of an array inside a document already being read.
template <typename T, typename Build>
error_code readDocRows(od::array &rows, RowKind kind, const char *docEnd, Build build, CatalogItems &out) {
    auto items = std::make_shared<std::vector<T>>();
    RowShare shared;
    RowReader reader(kind, RowSource::cache, docEnd);
    if (auto err = readWindow<T>(rows, reader, nullptr, build, shared, *items)) return err;
    items->shrink_to_fit();
    out = std::shared_ptr<const std::vector<T>>(std::move(items));
    return simdjson::SUCCESS;
}

error_code readPartRows(CatalogPart part, od::array &rows, const char *docEnd, CatalogItems &out) {
    const RowKind kind = rowKindOf(part);
    switch (kind) {
    case RowKind::live: return readDocRows<LiveStream>(rows, kind, docEnd, buildLive, out);
    case RowKind::vod: return readDocRows<VodItem>(rows, kind, docEnd, buildVod, out);
    case RowKind::series: return readDocRows<SeriesItem>(rows, kind, docEnd, buildSeries, out);
    case RowKind::cats: return readDocRows<Category>(rows, kind, docEnd, buildCategory, out);
    }
    return simdjson::INCORRECT_TYPE;
}

error_code readPartText(CatalogPart part, const char *p, const ArrayWindows &split, const QByteArray &owner,
                        bool release, RowSource source, CutOut *cut, CatalogItems &out, int *repaired = nullptr) {
    const RowKind kind = rowKindOf(part);
    const ArrayWindows *windows = &split;
    switch (kind) {
    case RowKind::live:
        return readArrayText<LiveStream>(p, windows, owner, release, kind, source, cut, buildLive, out, repaired);
    case RowKind::vod:
        return readArrayText<VodItem>(p, windows, owner, release, kind, source, cut, buildVod, out, repaired);
    case RowKind::series:
        return readArrayText<SeriesItem>(p, windows, owner, release, kind, source, cut, buildSeries, out, repaired);
    case RowKind::cats:
        return readArrayText<Category>(p, windows, owner, release, kind, source, cut, buildCategory, out, repaired);
    }
    return simdjson::INCORRECT_TYPE;
}

// The bytes as simdjson reads them: valid UTF-8 (malformed sequences
// replaced, or nothing when `repair` is off), a leading byte-order mark
// skipped as the other provider replies' decoder does, and the padding
// simdjson reads past the end.
std::optional<simdjson::padded_string_view> prepare(QByteArray &bytes, bool repair) {
    if (!simdjson::validate_utf8(bytes.constData(), std::size_t(bytes.size()))) {
        if (!repair) return std::nullopt;
        bytes = QString::fromUtf8(bytes).toUtf8();
    }
    const qsizetype size = bytes.size();
    // simdjson only reads the padding; what it holds does not matter.
    if (bytes.capacity() - size < qsizetype(simdjson::SIMDJSON_PADDING))
        bytes.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    const std::size_t skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return simdjson::padded_string_view(bytes.constData() + skip, std::size_t(size) - skip,
                                        std::size_t(bytes.capacity()) - skip);
}

// Anything after the root value makes the text something other than JSON.
bool hasTrailingContent(od::document &doc) {
    const char *at = nullptr;
    return doc.current_location().get(at) == simdjson::SUCCESS;
}

} // namespace

namespace {
std::optional<ParsedPart> parsePart(CatalogPart part, QByteArray &body, const CutRowsSink *sink) {
    try {
        const auto json = prepare(body, true);
        if (!json) return std::nullopt;
        ParsedPart out;
        out.items = emptyCatalogItems(part);
        QByteArray scratch;
        CutOut cut;
        cut.sink = sink;
        if (sink) {
            cut.buffer = &scratch;
            scratch.resize(kCutFlushBytes + 64 * 1024);
        } else {
            // The cut rows are never longer than the reply; pages never
            // written are never touched.
            cut.buffer = &out.cacheBytes;
            out.cacheBytes.resize(body.size() + 2);
        }
        // Only a body nobody else holds may be given back while it is read.
        const bool release = body.isDetached();
        const auto windows = windowsOf(json->data(), json->size(), false);
        if (!windows) return std::nullopt;
        if (readPartText(part, json->data(), *windows, body, release, RowSource::reply, &cut, out.items,
                         &out.repaired))
            return std::nullopt;
        if (sink) {
            out.cutWritten = cut.sinkOk;
        } else {
            out.cacheBytes.truncate(cut.used);
            out.cacheBytes.squeeze();
        }
        return out;
    } catch (...) {
        // simdjson reports through error codes; this guards allocation failures.
        return std::nullopt;
    }
}
} // namespace

std::optional<ParsedPart> parseCatalogPart(CatalogPart part, QByteArray body) {
    return parsePart(part, body, nullptr);
}

std::optional<ParsedPart> parseCatalogPart(CatalogPart part, QByteArray body, const CutRowsSink &sink) {
    return parsePart(part, body, &sink);
}

std::optional<CachedPart> parseCatalogCacheFile(CatalogPart part, QByteArray fileBytes) {
    try {
        // Our own files are valid UTF-8; anything else is a damaged file.
        const auto json = prepare(fileBytes, false);
        if (!json) return std::nullopt;
        // The layout this program writes, {"at":N,"items":[...]}, is read
        // window by window; anything else goes through the whole-document
        // reading below.
        const std::string_view text(json->data(), json->size());
        constexpr std::string_view head = "{\"at\":";
        constexpr std::string_view mid = ",\"items\":";
        if (text.starts_with(head) && text.ends_with('}')) {
            std::size_t j = head.size();
            if (j < text.size() && text[j] == '-') ++j;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            const std::string_view digits = text.substr(head.size(), j - head.size());
            const std::size_t from = j + mid.size();
            if (isJsonIntegerToken(digits) && text.substr(j).starts_with(mid) && from < text.size()) {
                const auto at = parseInteger(digits);
                if (!at) return std::nullopt;  // beyond 64 bits: not an integer "at"
                const char *array = text.data() + from;
                const std::size_t length = text.size() - from - 1;
                // The split is checked before any row is read, so a text that
                // is no single array still takes the general road.
                if (const auto windows = windowsOf(array, length, true)) {
                    CatalogItems built = emptyCatalogItems(part);
                    if (readPartText(part, array, *windows, fileBytes, fileBytes.isDetached(), RowSource::cache,
                                     nullptr, built))
                        return std::nullopt;
                    return CachedPart{*at, std::move(built)};
                }
            }
        }
        // Not our layout: bounded before anything reads it.
        std::string unchanged;
        if (!guardJsonText(text, JsonRepair::none, unchanged, nullptr, kMaxJsonDepth + 1)) return std::nullopt;
        od::parser parser;
        od::document doc;
        if (parser.iterate(*json).get(doc)) return std::nullopt;
        od::object root;
        if (doc.get_object().get(root)) return std::nullopt;
        std::optional<qint64> at;
        std::optional<CatalogItems> items;
        for (auto fieldResult : root) {
            od::field field;
            if (std::move(fieldResult).get(field)) return std::nullopt;
            std::string_view key;
            if (field.unescaped_key().get(key)) return std::nullopt;
            if (key == "at") {
                od::number n;
                if (field.value().get_number().get(n) || !n.is_int64()) return std::nullopt;
                at = n.get_int64();
            } else if (key == "items") {
                od::array rows;
                if (field.value().get_array().get(rows)) return std::nullopt;
                CatalogItems built = emptyCatalogItems(part);
                if (readPartRows(part, rows, json->data() + json->size(), built)) return std::nullopt;
                items = std::move(built);
            }
        }
        if (hasTrailingContent(doc) || !at || !items) return std::nullopt;
        return CachedPart{*at, std::move(*items)};
    } catch (...) {
        return std::nullopt;
    }
}

// ---- items back to rows ----

namespace {

void appendJsonString(QByteArray &out, const QString &s) {
    const QByteArray u = s.toUtf8();
    out.append('"');
    for (char c : u) {
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out.append(buf, 6);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

class RowWriter {
public:
    explicit RowWriter(QByteArray &out) : m_out(out) { m_out.append('{'); }
    ~RowWriter() { m_out.append('}'); }
    void text(const char *key, const QString &value) {
        if (value.isEmpty()) return;
        this->key(key);
        appendJsonString(m_out, value);
    }
    void integer(const char *key, qint64 value) {
        if (value == 0) return;
        this->key(key);
        m_out.append(QByteArray::number(value));
    }

private:
    void key(const char *k) {
        if (!m_first) m_out.append(',');
        m_first = false;
        m_out.append('"');
        m_out.append(k);
        m_out.append("\":", 2);
    }
    QByteArray &m_out;
    bool m_first = true;
};

void writeItem(QByteArray &out, const Category &c) {
    RowWriter w(out);
    w.text("category_id", c.id);
    w.text("category_name", c.name);
}

void writeItem(QByteArray &out, const LiveStream &l) {
    RowWriter w(out);
    w.text("stream_id", l.streamId);
    w.text("num", l.num);
    w.text("name", l.name);
    w.text("stream_icon", l.icon);
    w.text("category_id", l.categoryId);
    w.text("epg_channel_id", l.epgChannelId);
    w.integer("tv_archive", l.archive ? 1 : 0);
    w.integer("tv_archive_duration", l.archiveDays);
}

void writeItem(QByteArray &out, const VodItem &v) {
    RowWriter w(out);
    w.text("stream_id", v.streamId);
    w.text("name", v.name);
    w.text("stream_icon", v.icon);
    w.text("category_id", v.categoryId);
    w.text("rating", v.rating);
    w.text("container_extension", v.containerExt);
    w.integer("added", v.added);
    w.text("cast", v.cast);
    w.text("director", v.director);
    w.text("tmdb", v.tmdbId);
    // A year of 0 means the name carries none either, so leaving it out reads
    // back the same.
    w.integer("year", v.year);
}

void writeItem(QByteArray &out, const SeriesItem &s) {
    RowWriter w(out);
    w.text("series_id", s.seriesId);
    w.text("name", s.name);
    w.text("cover", s.cover);
    w.text("category_id", s.categoryId);
    w.integer("added", s.added);
    w.integer("last_modified", s.lastModified);
    w.text("rating", s.rating);
    w.text("plot", s.plot);
    w.text("cast", s.cast);
    w.text("director", s.director);
    w.text("backdrop_path", s.backdropPath);
    w.text("tmdb", s.tmdbId);
    w.integer("year", s.year);
}

} // namespace

QByteArray catalogItemsToJson(const CatalogItems &items) {
    QByteArray out;
    out.append('[');
    std::visit(
        [&out](const auto &list) {
            if (!list) return;
            bool first = true;
            for (const auto &item : *list) {
                if (!first) out.append(',');
                first = false;
                writeItem(out, item);
            }
        },
        items);
    out.append(']');
    return out;
}

namespace {
template <typename T>
T oneRow(CatalogPart part, const QByteArray &row) {
    const QByteArray trimmed = row.trimmed();
    if (!trimmed.startsWith('{')) return T();
    auto parsed = parseCatalogPart(part, "[" + trimmed + "]");
    if (!parsed) return T();
    const auto &list = std::get<std::shared_ptr<const std::vector<T>>>(parsed->items);
    return list && list->size() == 1 ? list->front() : T();
}
} // namespace

Category Category::fromJson(const QByteArray &row) { return oneRow<Category>(CatalogPart::liveCats, row); }
LiveStream LiveStream::fromXtream(const QByteArray &row) { return oneRow<LiveStream>(CatalogPart::live, row); }
VodItem VodItem::fromJson(const QByteArray &row) { return oneRow<VodItem>(CatalogPart::vod, row); }
SeriesItem SeriesItem::fromJson(const QByteArray &row) { return oneRow<SeriesItem>(CatalogPart::series, row); }
