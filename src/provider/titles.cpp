#include "provider/titles.h"

#include "provider/titles_blank.h"

#include <QHash>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// The patterns below are written by hand with explicit classes: "\s" is the
// pattern blank set (no-break and typographic spaces included), digits and
// letters are ASCII only, and "." stops at line terminators.

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool isUpperAscii(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }
bool isAlnumAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
bool isLowerAlnum(char16_t u) { return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z'); }
bool isSpaceAt(QStringView s, qsizetype i) { return isPatternSpace(s[i].unicode()); }
bool isLineTerminator(char16_t u) { return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029; }
bool hasLineTerminator(QStringView s) {
    for (QChar c : s)
        if (isLineTerminator(c.unicode())) return true;
    return false;
}

// Returns s.size() when only blanks remain, so a caller tests the index before it reads there.
qsizetype skipSpaces(QStringView s, qsizetype i) {
    while (i < s.size() && isSpaceAt(s, i)) ++i;
    return i;
}

// End index after dropping trailing pattern blanks.
qsizetype endWithoutSpaces(QStringView s, qsizetype end) {
    while (end > 0 && isSpaceAt(s, end - 1)) --end;
    return end;
}

bool isCombiningMark(char16_t u) {
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
           (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F);
}

// Knows lower-case letters only, so the text is lower-cased first. foldedWide in
// related_titles.cpp repeats this table and the mark ranges above: change them together, or
// mayHaveVersionKey rejects names whose version key does match.
char16_t unaccented(char16_t u) {
    switch (u) {
    case u'á': case u'à': case u'â': case u'ã': case u'ä': case u'å': return u'a';
    case u'é': case u'è': case u'ê': case u'ë': return u'e';
    case u'í': case u'ì': case u'î': case u'ï': return u'i';
    case u'ó': case u'ò': case u'ô': case u'õ': case u'ö': return u'o';
    case u'ú': case u'ù': case u'û': case u'ü': return u'u';
    case u'ç': return u'c';
    case u'ñ': return u'n';
    case u'ý': case u'ÿ': return u'y';
    default: return u;
    }
}

// Printable ASCII and single inner spaces only: folding is lower-casing.
bool isPlainAscii(QStringView s) {
    if (s.isEmpty()) return true;
    if (s.front() == u' ' || s.back() == u' ') return false;
    bool lastSpace = false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == ' ') {
            // A second blank in a row must be collapsed, which only the slow path of foldText
            // does.
            if (lastSpace) return false;
            lastSpace = true;
        } else if (u >= 33 && u <= 126) {
            lastSpace = false;
        } else {
            return false;
        }
    }
    return true;
}

char16_t codeOf(QChar c) { return c.unicode(); }
char16_t codeOf(char c) { return static_cast<unsigned char>(c); }

// An integer from 1900 to 2035 written as exactly four ASCII digits (a
// QStringView or a std::string_view).
template <typename Text>
int yearWord(Text w) {
    if (w.size() != 4) return 0;
    int v = 0;
    for (auto c : w) {
        const char16_t u = codeOf(c);
        if (u < '0' || u > '9') return 0;
        v = v * 10 + (u - '0');
    }
    return v >= 1900 && v <= 2035 ? v : 0;
}

// Compared with whole words that are already folded and cut at punctuation, so entries must be
// lower-case ASCII letters and digits. "HDR10+" arrives as "hdr10" and is dropped.
constexpr std::string_view kIgnoredWords[] = {
    "4k",   "8k",    "uhd",   "fhd",   "hd",      "sd",      "hdr",       "hdr10",     "h264",
    "h265", "x264",  "x265",  "hevc",  "480p",    "720p",    "1080p",     "2160p",     "dub",
    "dublado", "dublada", "dublagem", "leg", "legendado", "legendada", "nacional", "dual", "audio"};
static_assert(std::size(kIgnoredWords) == 27);

bool isIgnoredWord(QStringView w) {
    for (std::string_view i : kIgnoredWords)
        if (w == QLatin1StringView(i.data(), qsizetype(i.size()))) return true;
    return false;
}

// The title without the prefixes the words leave out.
QStringView withoutPrefixes(QStringView title) {
    QStringView t = trimView(title);

    // "[PT] " and the like: 1 to 12 characters in square brackets.
    if (!t.isEmpty() && t.front() == u'[') {
        const qsizetype close = t.indexOf(u']', 1);
        if (close >= 2 && close <= 13) t = t.sliced(skipSpaces(t, close + 1));
    }
    // "4K | ": 2 to 5 ASCII letters or digits and a bar.
    {
        qsizetype n = 0;
        while (n < t.size() && isAlnumAscii(t[n])) ++n;
        if (n >= 2 && n <= 5) {
            const qsizetype bar = skipSpaces(t, n);
            if (bar < t.size() && t[bar] == u'|') t = t.sliced(skipSpaces(t, bar + 1));
        }
    }
    // "BR: ": two capitals and a colon.
    if (t.size() >= 2 && isUpperAscii(t[0]) && isUpperAscii(t[1])) {
        const qsizetype colon = skipSpaces(t, 2);
        if (colon < t.size() && t[colon] == u':') t = t.sliced(skipSpaces(t, colon + 1));
    }
    return t;
}

// The words of a title, after its prefixes, bracketed groups, accents and
// punctuation are gone, without the ignored words. Each word is a slice of
// `storage`.
QList<QStringView> titleWords(QStringView title, QString &storage) {
    const QStringView t = withoutPrefixes(title);

    // Every "(...)" or "[...]" group becomes a blank.
    QString cut;
    cut.reserve(t.size());
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t[i];
        if (c == u'(' || c == u'[') {
            const qsizetype close = t.indexOf(c == u'(' ? u')' : u']', i + 1);
            if (close >= 0) {
                cut.append(u' ');
                i = close + 1;
                continue;
            }
        }
        cut.append(c);
        ++i;
    }

    const QString folded = foldText(cut);
    storage.clear();
    storage.reserve(folded.size());
    bool inGap = false;
    for (QChar c : folded) {
        if (isLowerAlnum(c.unicode())) {
            if (inGap && !storage.isEmpty()) storage.append(u' ');
            inGap = false;
            storage.append(c);
        } else {
            inGap = true;
        }
    }

    QList<QStringView> words;
    if (storage.isEmpty()) return words;
    for (QStringView w : QStringView(storage).split(u' '))
        if (!isIgnoredWord(w)) words.append(w);
    return words;
}

// What a Latin-1 character folds to in a key: its letter or digit, or 0 for
// a gap. Folding there is lower-casing and taking the accents off the letters
// of unaccented(); nothing below U+0100 folds to a combining mark or to more
// than one character.
constexpr std::array<char, 256> kLatin1Key = [] {
    std::array<char, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = char(c);
    for (int c = 'a'; c <= 'z'; ++c) t[std::size_t(c)] = char(c);
    for (int c = 'A'; c <= 'Z'; ++c) t[std::size_t(c)] = char(c + 32);
    const auto set = [&t](int from, int to, char key) {
        for (int c = from; c <= to; ++c) t[std::size_t(c)] = t[std::size_t(c + 0x20)] = key;
    };
    set(0xC0, 0xC5, 'a');
    set(0xC7, 0xC7, 'c');
    set(0xC8, 0xCB, 'e');
    set(0xCC, 0xCF, 'i');
    set(0xD1, 0xD1, 'n');
    set(0xD2, 0xD6, 'o');
    set(0xD9, 0xDC, 'u');
    set(0xDD, 0xDD, 'y');
    t[0xFF] = 'y';
    return t;
}();

bool isIgnoredWord(std::string_view w) {
    for (std::string_view i : kIgnoredWords)
        if (w == i) return true;
    return false;
}

// titleKey for a title whose text after its prefixes is all Latin-1, in one
// pass without intermediate texts; false otherwise (`out` then holds anything).
bool latin1TitleKey(QStringView title, std::string &out) {
    const QStringView t = withoutPrefixes(title);
    std::string &text = out;
    text.clear();
    text.reserve(std::size_t(t.size()));
    // The letters and digits left, words separated by single spaces.
    bool gap = false;
    for (qsizetype i = 0; i < t.size();) {
        const char16_t c = t[i].unicode();
        if (c >= 0x100) return false;
        if (c == u'(' || c == u'[') {
            const qsizetype close = t.indexOf(c == u'(' ? u')' : u']', i + 1);
            if (close >= 0) {
                gap = true;
                i = close + 1;
                continue;
            }
        }
        const char k = kLatin1Key[c];
        if (k == 0) {
            gap = true;
        } else {
            if (gap && !text.empty()) text.push_back(' ');
            gap = false;
            text.push_back(k);
        }
        ++i;
    }
    // Ignored words out, then a last word that is a year, when another is left.
    std::size_t kept = 0, words = 0, lastStart = 0;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        const std::string_view word(text.data() + from, to - from);
        if (!isIgnoredWord(word)) {
            if (kept) text[kept++] = ' ';
            lastStart = kept;
            std::memmove(text.data() + kept, word.data(), word.size());
            kept += word.size();
            ++words;
        }
        from = to + 1;
    }
    text.resize(kept);
    if (words >= 2 && yearWord(std::string_view(text.data() + lastStart, kept - lastStart)))
        text.resize(lastStart - 1);
    return true;
}

// Keys must be in the form tagOf builds, upper case without accents, or they are never found. Keys
// with a blank match only a whole bracketed group or a trailing pair of words.
const QHash<QString, QString> &tagTable() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        auto add = [&t](std::initializer_list<const char *> keys, const char *tag) {
            for (const char *k : keys) t.insert(QString::fromLatin1(k), QString::fromLatin1(tag));
        };
        add({"4K", "UHD", "2160P"}, "4k");
        add({"FHD", "FULLHD", "FULL HD", "1080P"}, "fullhd");
        add({"HD", "720P"}, "hd");
        add({"HDR", "HDR10", "HDR10+", "HYBRID", "DV", "DOLBY VISION"}, "hdr");
        add({"LEG", "LEGENDADO"}, "leg");
        add({"DUB", "DUBLADO"}, "dub");
        add({"DUAL", "DUAL AUDIO"}, "dual");
        add({"NACIONAL"}, "nacional");
        add({"3D"}, "3d");
        add({"IMAX"}, "imax");
        add({"ATMOS", "DOLBY ATMOS"}, "atmos");
        add({"EXTENDED", "ESTENDIDA", "VERSAO ESTENDIDA"}, "estendida");
        return t;
    }();
    return table;
}

std::optional<QString> tagOf(QStringView word, bool inBrackets) {
    const QString key = foldText(word).toUpper();
    // A single L means a tag only inside brackets; elsewhere it stays part of the title.
    if (inBrackets && key == u"L") return QStringLiteral("leg");
    const auto &table = tagTable();
    auto it = table.constFind(key);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

bool isTagSeparator(char16_t u) { return isPatternSpace(u) || u == '-' || u == 0x2013 || u == '|' || u == ':'; }

QStringView withoutTrailingSeparators(QStringView s) {
    qsizetype e = s.size();
    while (e > 0 && isTagSeparator(s[e - 1].unicode())) --e;
    return s.first(e);
}

// Empty text gives an empty list. A leading blank would give an empty first piece; trailing blanks
// add nothing.
QList<QStringView> splitAtSpaces(QStringView s) {
    QList<QStringView> out;
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype start = i;
        while (i < s.size() && !isSpaceAt(s, i)) ++i;
        out.append(s.sliced(start, i - start));
        i = skipSpaces(s, i);
    }
    return out;
}

} // namespace

QString foldText(QStringView text) {
    // The short path must give exactly what the long one would, since keys from both are compared
    // with each other.
    if (isPlainAscii(text)) {
        QString out(text.size(), Qt::Uninitialized);
        QChar *d = out.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            d[i] = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
        return out;
    }
    // Lower-casing can lengthen the text: U+0130 becomes "i" and a combining mark. The loop below
    // drops that mark, which leaves the plain "i" that foldedWide also returns.
    const QString lower = text.toString().toLower();
    QString marks;
    marks.reserve(lower.size());
    for (QChar c : lower) {
        const char16_t u = c.unicode();
        if (isCombiningMark(u)) continue;
        marks.append(QChar(unaccented(u)));
    }
    const QStringView t = trimView(marks);
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size();) {
        if (isSpaceAt(t, i)) {
            out.append(u' ');
            i = skipSpaces(t, i);
        } else {
            out.append(t[i]);
            ++i;
        }
    }
    return out;
}

void titleKeyInto(QStringView title, std::string &out) {
    if (latin1TitleKey(title, out)) return;
    QString storage;
    QList<QStringView> words = titleWords(title, storage);
    if (words.size() >= 2 && yearWord(words.back())) words.removeLast();
    out.clear();
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i) out.push_back(' ');
        // Words hold ASCII letters and digits only.
        for (QChar c : words[i]) out.push_back(char(c.unicode()));
    }
}

QString titleKey(QStringView title) {
    std::string key;
    titleKeyInto(title, key);
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

int titleYear(QStringView title) {
    // Bracketed four-digit numbers, the last one in range wins.
    int found = 0;
    for (qsizetype i = 0; i + 5 < title.size(); ++i) {
        if (title[i] != u'(' || title[i + 5] != u')') continue;
        const QStringView digits = title.sliced(i + 1, 4);
        bool allDigits = true;
        for (QChar c : digits) allDigits = allDigits && isDigit(c);
        if (!allDigits) continue;
        // An out-of-range number does not clear an earlier hit: "(2010) (2160)" still gives 2010.
        if (int y = yearWord(digits)) found = y;
        i += 5;
    }
    if (found) return found;
    QString storage;
    const QList<QStringView> words = titleWords(title, storage);
    // Brackets are already blanked and ignored words gone, so "Name 1999 HD" gives 1999. A lone
    // number is taken as the title itself and gives 0.
    if (words.size() >= 2) return yearWord(words.back());
    return 0;
}

// Unlike titleYear, this looks only at the end and returns the year as written. When neither form
// fits, the title comes back unchanged with an empty year.
std::pair<QString, QString> splitYear(QStringView title) {
    const qsizetype end = endWithoutSpaces(title, title.size());

    // "Title (1999)": any four digits in brackets at the end.
    if (end >= 6 && title[end - 1] == u')' && title[end - 6] == u'(') {
        const QStringView digits = title.sliced(end - 5, 4);
        bool allDigits = true;
        for (QChar c : digits) allDigits = allDigits && isDigit(c);
        if (allDigits) {
            // In "Title (1999)" end is 12 and the bracket sits at 6, so the head is the first 5
            // characters. "(1999)" alone gives an empty head.
            const QStringView head = title.first(endWithoutSpaces(title, end - 6));
            if (!hasLineTerminator(head)) return {head.toString(), digits.toString()};
        }
    }

    // "Title - 1999", with a hyphen, an en dash or a bar between blanks.
    if (end >= 4) {
        const QStringView year = title.sliced(end - 4, 4);
        // Accepts 1900 to 2099, a wider range than yearWord.
        const bool century = (year[0] == u'1' && year[1] == u'9') || (year[0] == u'2' && year[1] == u'0');
        if (century && isDigit(year[2]) && isDigit(year[3])) {
            const qsizetype afterSep = endWithoutSpaces(title, end - 4);
            // Blanks are required before the year and, further down, before the separator. "Title
            // - 1999" splits into "Title" and "1999", while "Title-1999" and "Title 1999" stay
            // whole.
            if (afterSep < end - 4 && afterSep >= 1) {
                const char16_t sep = title[afterSep - 1].unicode();
                if (sep == '-' || sep == 0x2013 || sep == '|') {
                    const qsizetype headEnd = endWithoutSpaces(title, afterSep - 1);
                    if (headEnd < afterSep - 1 && headEnd >= 1) {
                        const QStringView head = title.first(headEnd);
                        if (!hasLineTerminator(head)) return {head.toString(), year.toString()};
                    }
                }
            }
        }
    }
    return {title.toString(), QString()};
}

// Peels one group or word off the end per round until something is not a tag. "Name [4K] DUAL
// AUDIO" first loses the pair (dual), then the brackets (4k), and ends with base "Name" and tags
// 4k, dual.
std::pair<QStringList, QString> versionTags(QStringView title) {
    const QStringView whole = trimView(title);
    QString rest = whole.toString();
    QList<QStringList> groups;  // from the end of the title backwards

    for (;;) {
        // Repeated each round because removing a tag can expose a separator: "Name - HD" becomes
        // "Name -", then "Name".
        rest.truncate(withoutTrailingSeparators(rest).size());
        if (rest.isEmpty()) break;

        // A bracketed group at the end, no brackets inside.
        const QChar last = rest.back();
        if (last == u']' || last == u')') {
            qsizetype open = rest.size() - 2;
            while (open >= 0) {
                const QChar c = rest[open];
                if (c == u'[' || c == u'(') break;
                // A closer before any opener means nested or unbalanced brackets; the text then
                // goes to the trailing word test instead.
                if (c == u']' || c == u')') { open = -1; break; }
                --open;
            }
            if (open >= 0) {
                const QStringView inside = trimView(QStringView(rest).sliced(open + 1, rest.size() - open - 2));
                QStringList tags;
                // The whole group is tried before its pieces, so "[Dolby Vision]" is found as one
                // key.
                if (auto tag = tagOf(inside, true)) {
                    tags << *tag;
                } else {
                    const QList<QStringView> pieces = splitAtSpaces(inside);
                    for (QStringView piece : pieces) {
                        auto t = tagOf(piece, true);
                        // One unknown piece rejects the whole group, so "(HD Remaster)" stays in
                        // the title.
                        if (!t) { tags.clear(); break; }
                        tags << *t;
                    }
                }
                // An unknown or empty group ends the search, and tags to its left stay in the
                // base.
                if (tags.isEmpty()) break;
                groups << tags;
                rest.truncate(open);
                continue;
            }
        }

        // Trailing words: a pair first, then a single word, never the last one.
        const QList<QStringView> words = splitAtSpaces(rest);
        // The number of leading words that stay, or -1 while no pair has matched.
        qsizetype keep = -1;
        if (words.size() >= 3) {
            // The pair must go first: in "Name FULL HD" the single word "HD" would match as hd and
            // leave "FULL" in the base.
            const QString pair = words[words.size() - 2].toString() + u' ' + words.back().toString();
            if (auto tag = tagOf(pair, false)) {
                groups << QStringList{*tag};
                keep = words.size() - 2;
            }
        }
        if (keep < 0) {
            if (words.size() < 2) break;
            auto tag = tagOf(words.back(), false);
            if (!tag) break;
            groups << QStringList{*tag};
            keep = words.size() - 1;
        }
        // The words are views into rest, so the new text is built apart and assigned only at the
        // end.
        QString joined;
        for (qsizetype i = 0; i < keep; ++i) {
            if (i) joined.append(u' ');
            joined.append(words[i]);
        }
        rest = joined;
    }

    const QString base = trimView(withoutTrailingSeparators(rest)).toString();
    // A title made of nothing but tags, such as "[4K]", is kept whole and reports no tags.
    if (base.isEmpty() || groups.isEmpty()) return {QStringList(), whole.toString()};
    QStringList tags;
    // Walking the groups backwards restores reading order. A repeated tag counts once: "Name 4K
    // UHD" gives a single 4k.
    for (auto g = groups.crbegin(); g != groups.crend(); ++g)
        for (const QString &t : *g)
            if (!tags.contains(t)) tags << t;
    return {tags, base};
}

// Matches the exact text that name() returns, case included; an empty or unknown name falls back
// to newest.
CatalogOrder CatalogOrder::parse(QStringView name) {
    for (Value v : all)
        if (name == CatalogOrder(v).name()) return v;
    return newest;
}

QString CatalogOrder::name() const {
    switch (m_value) {
    case newest: return QStringLiteral("newest");
    case oldest: return QStringLiteral("oldest");
    case alphabetical: return QStringLiteral("alphabetical");
    }
    // Reached only by a value outside the three, with the same fallback as parse.
    return QStringLiteral("newest");
}

// Not interchangeable with name(): parse does not recognise these keys and would return newest.
QString CatalogOrder::labelKey() const {
    switch (m_value) {
    case newest: return QStringLiteral("fl_sort_newest");
    case oldest: return QStringLiteral("fl_sort_oldest");
    case alphabetical: return QStringLiteral("fl_sort_az");
    }
    return QStringLiteral("fl_sort_newest");
}
