/*
 * Turns provider guide rows into a sorted list of programmes and answers questions about them. A
 * reply body is streamed into plain row texts, while rows already parsed as JSON are read member
 * by member; both paths meet in itemOf, which settles times and texts, and then in cleaned, which
 * sorts and drops overlaps. A row without a valid start and end is skipped, so the list may be
 * shorter than the input. nowAndNext relies on the sorted order, and catchUpUrl on the start text
 * kept as the provider sent it.
 */
#include "live/epg.h"

#include "base/json_guard.h"
#include "base/reply_fields.h"

#include "provider/xtream_json.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <simdjson.h>

#include <algorithm>

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads exactly `n` ASCII digits at `pos`.
bool digits(const QString &s, qsizetype &pos, int n, int &out) {
    // On failure `pos` and `out` stay as they were, which lets parseGuideTime try an optional part
    // and carry on from the same place.
    if (pos + n > s.size()) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s[pos + i];
        if (!isDigit(c)) return false;
        v = v * 10 + (c.unicode() - '0');
    }
    pos += n;
    out = v;
    return true;
}

// Serves optional and required separators alike: a caller that ignores the result accepts the text
// with or without the character.
bool skipChar(const QString &s, qsizetype &pos, char c) {
    if (pos < s.size() && s[pos] == QLatin1Char(c)) {
        ++pos;
        return true;
    }
    return false;
}

// The zone of local times. Converting through a zone object is several times faster
// than through the C library's local time, which looks at the zone file on every call;
// a guide holds thousands of times.
const QTimeZone &localZone() {
    // Read once, on first use, and kept for the life of the process, so a later change of the
    // system zone does not reach the guide times.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

// The members of a guide row that matter, as trimmed texts.
struct RowTexts {
    // `start` has two uses: it is the fallback when `startStamp` gives no time, and it lives on as
    // the raw start of the item. tryParse fills this struct by position, so the order of the
    // fields matters.
    QString startStamp, start, stopStamp, end, title, description;
};

// The end of the year 9999: later stamps are no times (and the offset, or
// the milliseconds taken from them, would overflow).
constexpr qint64 kLastStamp = 253402300799;

std::optional<QDateTime> timeOf(const QString &stamp, const QString &text, int clockOffset) {
    // The stamp wins over the text, and the clock offset applies to the stamp alone. With an
    // offset of 3600, stamp 1714593600 becomes 1714590000, one hour earlier. A stamp that is zero,
    // negative or beyond the limit falls through to the text.
    if (const auto secs = parseIntText(stamp); secs && *secs > 0 && *secs <= kLastStamp) {
        const qint64 corrected = *secs - clockOffset;
        // A negative offset moves the time forward and can push a stamp near the limit past it,
        // hence the second check.
        if (corrected <= kLastStamp) return QDateTime::fromSecsSinceEpoch(corrected, localZone());
    }
    return parseGuideTime(text);
}

std::optional<EpgItem> itemOf(RowTexts &&r, int clockOffset) {
    auto start = timeOf(r.startStamp, r.start, clockOffset);
    if (!start) return std::nullopt;
    auto end = timeOf(r.stopStamp, r.end, clockOffset);
    // An end equal to the start is refused as well, so the length of an item built here is above
    // zero.
    if (!end || !(*end > *start)) return std::nullopt;
    // `r.start` may be moved away only now, after timeOf has read it. Title and description are
    // decoded independently, so a plain title beside an encoded description works.
    return EpgItem(decodeGuideText(r.title), decodeGuideText(r.description), std::move(*start), std::move(*end),
                   std::move(r.start));
}

} // namespace

// One cursor walks the text from left to right, and only a text used up to its very end gives a
// time. In "20240501T2000Z" the cursor takes the date, the T, 20 and 00; the try for seconds fails
// at Z without moving, and the final Z then selects UTC.
std::optional<QDateTime> parseGuideTime(const QString &text) {
    const QString &s = text;
    qsizetype p = 0;
    int y = 0, mo = 0, d = 0;
    if (!digits(s, p, 4, y)) return std::nullopt;
    // The first dash decides the style: with it the second is required, without it the next two
    // characters must be digits. Both "2024-0501" and "202405-01" are therefore refused.
    const bool dashed = skipChar(s, p, '-');
    if (!digits(s, p, 2, mo)) return std::nullopt;
    if (dashed && !skipChar(s, p, '-')) return std::nullopt;
    if (!digits(s, p, 2, d)) return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid() || date.month() != mo) return std::nullopt;

    int h = 0, mi = 0, sec = 0, ms = 0;
    if (p < s.size() && (s[p] == QLatin1Char('T') || s[p] == QLatin1Char(' '))) {
        ++p;
        if (!digits(s, p, 2, h)) return std::nullopt;
        // `q` is a trial cursor, and `p` follows only when two digits were read. An hour alone is
        // thus valid, as in "2024-05-01T20+02:00", while a colon without digits after it stays
        // unread and fails the parse further down.
        qsizetype q = p;
        skipChar(s, q, ':');
        if (digits(s, q, 2, mi)) {
            p = q;
            q = p;
            skipChar(s, q, ':');
            if (digits(s, q, 2, sec)) {
                p = q;
                if (p < s.size() && (s[p] == QLatin1Char('.') || s[p] == QLatin1Char(','))) {
                    ++p;
                    const qsizetype from = p;
                    while (p < s.size() && isDigit(s[p])) ++p;
                    if (p == from) return std::nullopt;
                    // Milliseconds from the first three fraction digits.
                    const QString frac = (s.mid(from, p - from) + QStringLiteral("00")).left(3);
                    ms = frac.toInt();
                }
            }
        }
    }
    // A text with only a date keeps the zeros and means midnight. QTime refuses hour 24 and second
    // 60, so those give no time either.
    const QTime time(h, mi, sec, ms);
    if (!time.isValid()) return std::nullopt;

    if (p == s.size()) return QDateTime(date, time, localZone());
    // One space may stand before the zone, as in "20:00:00 +0200". A space with nothing after it
    // matches neither branch below and gives no time.
    skipChar(s, p, ' ');
    if (p < s.size() && (s[p] == QLatin1Char('Z') || s[p] == QLatin1Char('z')) && p + 1 == s.size())
        return QDateTime(date, time, Qt::UTC);
    if (p < s.size() && (s[p] == QLatin1Char('+') || s[p] == QLatin1Char('-'))) {
        const int sign = s[p] == QLatin1Char('-') ? -1 : 1;
        ++p;
        int oh = 0, om = 0;
        if (!digits(s, p, 2, oh)) return std::nullopt;
        // The minutes of the offset may be missing: "+02", "+0200" and "+02:00" all mean 7200
        // seconds.
        if (p < s.size()) {
            skipChar(s, p, ':');
            if (!digits(s, p, 2, om)) return std::nullopt;
        }
        if (p != s.size() || oh > 23 || om > 59) return std::nullopt;
        // The sign covers hours and minutes together: "-03:30" is -(10800 + 1800) = -12600
        // seconds.
        return QDateTime(date, time, Qt::OffsetFromUTC, sign * (oh * 3600 + om * 60));
    }
    return std::nullopt;
}

QString decodeGuideText(const QString &text) {
    if (text.isEmpty()) return text;
    QByteArray data;
    data.reserve(text.size() + 3);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Copies the text in the standard alphabet, turning the URL-safe '-' and '_' into '+' and
        // '/'. The first character outside both alphabets, such as a space or an accented letter,
        // proves the text plain, and it is returned untouched.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/' || u == '=')
            data.append(char(u));
        else if (u == '-')
            data.append('+');
        else if (u == '_')
            data.append('/');
        else
            return text;
    }
    // Padding only at the end, and never more than two.
    const qsizetype firstPad = data.indexOf('=');
    // Existing padding is checked and taken off, then put back to a full group of four, so padded
    // and unpadded texts take the same path: "SGVsbG8" has 7 characters, gets one '=' and decodes
    // to "Hello".
    if (firstPad >= 0) {
        for (qsizetype i = firstPad; i < data.size(); ++i)
            if (data[i] != '=') return text;
        if (data.size() - firstPad > 2) return text;
        data.truncate(firstPad);
    }
    // A single left-over character holds 6 bits, too few for a byte, so no padding can make it
    // valid.
    if (data.size() % 4 == 1) return text;
    while (data.size() % 4) data.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return text;
    // A plain word can pass as Base64, and the strict UTF-8 check is what catches it: "News"
    // decodes to the bytes 35 EC 2C, where EC needs continuation bytes that do not follow. The
    // stateless flag also makes a sequence cut off at the end an error instead of saving it for a
    // later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString out = utf8.decode(*decoded);
    if (utf8.hasError()) return text;
    return out.trimmed();
}

EpgItem::EpgItem(QString title, QString description, QDateTime start, QDateTime end, QString rawStart)
    : m_title(std::move(title)), m_description(std::move(description)), m_start(std::move(start)),
      m_end(std::move(end)), m_rawStart(std::move(rawStart)) {}

std::optional<EpgItem> EpgItem::tryParse(const nlohmann::ordered_json &row, int clockOffset) {
    if (!row.is_object()) return std::nullopt;
    return itemOf(RowTexts{memberText(row, "start_timestamp"), memberText(row, "start"),
                           memberText(row, "stop_timestamp"), memberText(row, "end"), memberText(row, "title"),
                           memberText(row, "description")},
                  clockOffset);
}

namespace {
QList<EpgItem> cleaned(QList<EpgItem> items) {
    // The overlap test below looks only at the item kept last, so it needs the rows in start
    // order. The stable sort lets the earlier row win among equal starts.
    std::stable_sort(items.begin(), items.end(),
                     [](const EpgItem &a, const EpgItem &b) { return a.start() < b.start(); });
    QList<EpgItem> out;
    out.reserve(items.size());
    qint64 lastEnd = 0;
    for (EpgItem &item : items) {
        // The measure is the end of the last item kept; a dropped item does not move it. After a
        // programme ending at 20:00, one starting at 19:58 stays and one starting at 19:57 goes.
        // Ends are not trimmed, so two kept items can overlap for up to two minutes.
        const qint64 start = item.start().toMSecsSinceEpoch();
        // Providers overlap neighbouring programmes by a minute or two; more is a duplicate.
        if (!out.isEmpty() && start < lastEnd - 120000) continue;
        lastEnd = item.end().toMSecsSinceEpoch();
        out.append(std::move(item));
    }
    return out;
}
} // namespace

// A row that tryParse refuses is skipped on its own, so one bad row does not cost the rest of the
// guide.
QList<EpgItem> EpgItem::parseList(const std::vector<nlohmann::ordered_json> &rows, int clockOffset) {
    QList<EpgItem> items;
    items.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        if (auto item = tryParse(row, clockOffset)) items.append(std::move(*item));
    return cleaned(std::move(items));
}

QList<EpgItem> EpgItem::parseList(const nlohmann::ordered_json &rows, int clockOffset) {
    QList<EpgItem> items;
    if (!rows.is_array()) return items;
    items.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        if (auto item = tryParse(row, clockOffset)) items.append(std::move(*item));
    return cleaned(std::move(items));
}

namespace {

namespace od = simdjson::ondemand;

// Text form of a value as the row rules read it (see jsonTextForm); false on a
// malformed document.
bool textOf(od::value v, QString &out) {
    // simdjson parses lazily, so a broken value may show up only when it is read. That is why each
    // step here can fail and passes the failure up.
    od::json_type type;
    if (v.type().get(type)) return false;
    switch (type) {
    case od::json_type::string: {
        std::string_view sv;
        if (v.get_string().get(sv)) return false;
        out = QString::fromUtf8(sv.data(), qsizetype(sv.size())).trimmed();
        return true;
    }
    case od::json_type::number: {
        simdjson::ondemand::number n;
        if (v.get_number().get(n)) return false;
        // Whole numbers stay out of double, which is exact only up to 2^53, so long stamps and ids
        // keep all their digits.
        if (n.is_int64()) out = QString::number(n.get_int64());
        else if (n.is_uint64()) out = QString::number(n.get_uint64());
        else out = jsonTextForm(nlohmann::ordered_json(n.get_double()));
        return true;
    }
    case od::json_type::boolean: {
        bool b = false;
        if (v.get_bool().get(b)) return false;
        out = b ? QStringLiteral("true") : QStringLiteral("false");
        return true;
    }
    case od::json_type::null: out.clear(); return true;
    default:
        // Objects and arrays have no text form; the parser skips what isn't read.
        out.clear();
        return true;
    }
}

// The rows of {"epg_listings":[...]}; none for anything else or a malformed body.
bool readListing(od::document &doc, std::vector<RowTexts> &rows) {
    od::object root;
    if (doc.get_object().get(root)) return false;
    bool found = false;
    for (auto field : root) {
        std::string_view key;
        if (field.unescaped_key().get(key)) return false;
        od::value value;
        if (field.value().get(value)) return false;
        od::json_type type;
        if (value.type().get(type)) return false;
        if (key != "epg_listings" || type != od::json_type::array) {
            // A later "epg_listings" that is not an array cancels an earlier one: an array
            // followed by a null member gives no rows.
            if (key == "epg_listings") {
                rows.clear();
                found = false;
            }
            continue;
        }
        // A repeated member: the last one counts, as in every other reading.
        rows.clear();
        found = true;
        od::array list;
        if (value.get_array().get(list)) return false;
        for (auto element : list) {
            od::value ev;
            if (element.get(ev)) return false;
            od::json_type et;
            if (ev.type().get(et)) return false;
            if (et != od::json_type::object) continue;
            od::object row;
            if (ev.get_object().get(row)) return false;
            RowTexts r;
            for (auto rf : row) {
                std::string_view k;
                if (rf.unescaped_key().get(k)) return false;
                od::value rv;
                if (rf.value().get(rv)) return false;
                QString *slot = k == "start_timestamp" ? &r.startStamp
                                : k == "start"         ? &r.start
                                : k == "stop_timestamp" ? &r.stopStamp
                                : k == "end"           ? &r.end
                                : k == "title"         ? &r.title
                                : k == "description"   ? &r.description
                                                       : nullptr;
                // Members of no interest are read too, so a malformed string or number in them
                // fails the whole reading. A wanted member that is repeated overwrites its slot,
                // and the last one counts.
                QString ignored;
                if (!textOf(rv, slot ? *slot : ignored)) return false;
            }
            rows.push_back(std::move(r));
        }
    }
    if (!found) rows.clear();
    // Anything after the root value makes the text something other than JSON.
    const char *at = nullptr;
    // The test is reversed on purpose: at the end of the text simdjson has no current location and
    // reports an error, so success means that something is left over.
    return doc.current_location().get(at) != simdjson::SUCCESS;
}

} // namespace

QList<EpgItem> EpgItem::parseReply(const QByteArray &body, int clockOffset) {
    // Lossy UTF-8 first, as every provider reply is read.
    const QByteArray text = utf8Repaired(body);
    // `json` is a view past the byte order mark into `text`, so `text` has to live as long as the
    // view is read.
    const qsizetype bom = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const std::string_view json(text.constData() + bom, size_t(text.size() - bom));
    std::vector<RowTexts> rows;
    std::string unchanged;
    if (!guardJsonText(json, JsonRepair::none, unchanged)) return {};  // nested deeper than any guide
    const auto read = [&rows](std::string_view t) {
        // simdjson may read a little past the end of its input, so the text is copied into a
        // buffer with spare bytes. Buffer, parser and document end with this call; the rows
        // outlive them because readListing stores QString copies.
        const simdjson::padded_string padded(t.data(), t.size());
        od::parser parser;
        od::document doc;
        rows.clear();
        return !parser.iterate(padded).get(doc) && readListing(doc, rows);
    };
    if (!read(json)) {
        // What the catalogue reader forgives (raw control characters, numbers
        // out of range, broken escapes) is forgiven here too; nothing else.
        std::string storage;
        const auto repaired = guardJsonText(json, JsonRepair::lenient, storage);
        // The repaired view may point into `storage`, which therefore has to outlive the second
        // reading. An unchanged data pointer means nothing was repaired, and reading the same text
        // again would fail again.
        if (!repaired || repaired->data() == json.data() || !read(*repaired)) return {};
    }
    QList<EpgItem> items;
    items.reserve(qsizetype(rows.size()));
    for (RowTexts &r : rows)
        if (auto item = itemOf(std::move(r), clockOffset)) items.append(std::move(*item));
    return cleaned(std::move(items));
}

// The start belongs to the programme and the end does not, so at 20:00 sharp only the second of
// two adjoining programmes is live.
bool EpgItem::isLive(const QDateTime &now) const { return !(m_start > now) && m_end > now; }

double EpgItem::progress(const QDateTime &now) const {
    // Works in whole seconds. A length below one second returns 0, which also avoids a division by
    // zero. For 20:00 to 21:00 at 20:15 the result is 900 / 3600 = 0.25; times outside the
    // programme are clamped to 0 or 1.
    const qint64 length = (m_end.toMSecsSinceEpoch() - m_start.toMSecsSinceEpoch()) / 1000;
    if (length < 1) return 0;
    const qint64 ran = (now.toMSecsSinceEpoch() - m_start.toMSecsSinceEpoch()) / 1000;
    return std::clamp(double(ran) / double(length), 0.0, 1.0);
}

qint64 EpgItem::minutes() const {
    // The division drops the remainder: 29 minutes and 59 seconds count as 29. catchUpUrl sends
    // this value as the duration.
    return (m_end.toMSecsSinceEpoch() - m_start.toMSecsSinceEpoch()) / 60000;
}

NowAndNext nowAndNext(const QList<EpgItem> &items, const QDateTime &now) {
    NowAndNext out;
    for (const EpgItem &item : items) {
        // A later live item replaces an earlier one. With 19:00 to 20:02 and 20:00 to 21:00, the
        // second is `now` at 20:01. The first three future items are the nearest ones only because
        // the list is sorted.
        if (item.isLive(now))
            out.now = item;
        else if (item.start() > now && out.next.size() < 3)
            out.next.append(item);
    }
    return out;
}

QString catchUpUrl(const EpgItem &item, const QString &server, const QString &username,
                   const QString &password, const QString &streamId) {
    QString start;
    const QString &raw = item.rawStart();
    const auto d = [&](qsizetype i) { return i < raw.size() && isDigit(raw[i]); };
    // The length test comes first, so the fixed positions up to 15 exist when they are read.
    // Seconds or a zone after them are allowed and ignored.
    const bool rawUsable = raw.size() >= 16 && d(0) && d(1) && d(2) && d(3) && raw[4] == QLatin1Char('-') && d(5) &&
                           d(6) && raw[7] == QLatin1Char('-') && d(8) && d(9) &&
                           (raw[10] == QLatin1Char(' ') || raw[10] == QLatin1Char('T')) && d(11) && d(12) &&
                           raw[13] == QLatin1Char(':') && d(14) && d(15);
    if (rawUsable) {
        // The provider's own clock reading is reused digit for digit, without a zone conversion:
        // "2024-05-01 20:00:00" becomes "2024-05-01:20-00". The other branch builds the same form
        // from the local start time.
        start = raw.left(10) + QLatin1Char(':') + raw.mid(11, 2) + QLatin1Char('-') + raw.mid(14, 2);
    } else {
        const QDateTime local = item.start().toLocalTime();
        const QDate date = local.date();
        const QTime time = local.time();
        start = QString::number(date.year()) + QLatin1Char('-') + QString::asprintf("%02d", date.month()) +
                QLatin1Char('-') + QString::asprintf("%02d", date.day()) + QLatin1Char(':') +
                QString::asprintf("%02d", time.hour()) + QLatin1Char('-') + QString::asprintf("%02d", time.minute());
    }
    QString base = server;
    // Takes off one slash, since the path added below brings its own.
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QStringLiteral("/streaming/timeshift.php?username=") + username + QStringLiteral("&password=") +
           password + QStringLiteral("&stream=") + streamId + QStringLiteral("&start=") + start +
           QStringLiteral("&duration=") + QString::number(item.minutes());
}
