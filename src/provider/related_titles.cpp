#include "provider/related_titles.h"

#include "provider/titles_blank.h"

#include <array>

namespace {

QList<QString> splitNames(const QString &text) {
    QList<QString> out;
    for (const QStringView piece : QStringView(text).split(u',')) {
        const QStringView name = trimView(piece);
        if (!name.isEmpty()) out.append(name.toString());
    }
    return out;
}

char16_t foldedWide(char16_t u);

// One code unit as foldText maps it; 0 for a combining mark it drops.
inline char16_t foldedUnit(char16_t u) {
    if (u < 0x80) return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
    return foldedWide(u);
}

char16_t foldedWide(char16_t u) {
    if ((u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
        (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F))
        return 0;
    // U+0130 is the one letter whose lower case is two units ("i" and a mark
    // that folding drops); QChar leaves it as it is.
    if (u == 0x0130) return u'i';
    const char16_t l = QChar::isSurrogate(u) ? u : char16_t(QChar::toLower(char32_t(u)));
    // The accent table of foldText.
    switch (l) {
    case u'á': case u'à': case u'â': case u'ã': case u'ä': case u'å': return u'a';
    case u'é': case u'è': case u'ê': case u'ë': return u'e';
    case u'í': case u'ì': case u'î': case u'ï': return u'i';
    case u'ó': case u'ò': case u'ô': case u'õ': case u'ö': return u'o';
    case u'ú': case u'ù': case u'û': case u'ü': return u'u';
    case u'ç': return u'c';
    case u'ñ': return u'n';
    case u'ý': case u'ÿ': return u'y';
    default: return l;
    }
}

QString withoutSpaces(QString text) {
    text.remove(u' ');
    return text;
}

// Alternative spellings of one name and the form searched instead. The name is
// our own placeholder; the table is the place for the names viewers misspell.
struct Alias {
    const char16_t *alternative;
    const char16_t *canonical;
};
constexpr std::array<Alias, 3> kAliases = {{
    {u"liamontevar", u"lia montevar"},
    {u"l montevar", u"lia montevar"},
    {u"lia m", u"lia montevar"},
}};

} // namespace

QList<CreditName> creditNames(const QString &director, const QString &cast) {
    QList<CreditName> out;
    QSet<QString> seen;
    const QList<QString> directors = splitNames(director);
    if (!directors.isEmpty()) {
        out.append(CreditName{true, directors.first()});
        seen.insert(foldText(directors.first()));
    }
    int taken = 0;
    for (const QString &name : splitNames(cast)) {
        if (taken >= 10) break;
        const QString folded = foldText(name);
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        out.append(CreditName{false, name});
        ++taken;
    }
    return out;
}

TitleFields movieFields(const VodItem &movie) {
    TitleFields f;
    f.added = movie.added;
    f.categoryId = movie.categoryId;
    f.id = movie.streamId;
    f.name = movie.name;
    f.year = movie.year;
    f.item = &movie;
    f.keyOf = [](const void *item) -> const QString & { return static_cast<const VodItem *>(item)->matchKey(); };
    return f;
}

TitleFields seriesFields(const SeriesItem &series) {
    TitleFields f;
    f.added = series.added < 1 ? series.lastModified : series.added;
    f.categoryId = series.categoryId;
    f.id = series.seriesId;
    f.name = series.name;
    f.year = series.year;
    f.item = &series;
    f.keyOf = [](const void *item) -> const QString & { return static_cast<const SeriesItem *>(item)->matchKey(); };
    return f;
}

QString versionKey(QStringView name) {
    const auto [title, year] = splitYear(name);
    const auto [tags, base] = versionTags(title);
    return foldText(base);
}

int versionYear(const TitleFields &fields) {
    const QString year = splitYear(fields.name).second;
    bool ok = false;
    const int y = year.toInt(&ok);
    return ok && y >= 1 ? y : fields.year;
}

namespace relateddetail {
QString firstWord(const QString &key) {
    const qsizetype space = key.indexOf(u' ');
    return space < 0 ? key : key.left(space);
}

bool sameFirstWord(const QString &key, const QString &word) {
    if (!key.startsWith(word)) return false;
    return key.size() == word.size() || key[word.size()] == u' ';
}

bool mayHaveVersionKey(QStringView name, QStringView key) {
    // The version key is the folded front part of the name (the year and tags
    // come off its end). Folding maps each code unit on its own (lower case,
    // marks dropped, the accent table), trims the front and makes each blank
    // run one space: done here unit by unit, a mismatch shows at once.
    qsizetype j = 0;
    bool started = false;
    bool afterSpace = false;
    for (const QChar c : name) {
        if (j == key.size()) return true;
        char16_t u = c.unicode();
        if (!started && isTrimSpace(u)) continue;
        u = foldedUnit(u);
        if (!u) continue;
        if (started && isPatternSpace(u)) {
            if (afterSpace) continue;
            u = u' ';
            afterSpace = true;
        } else {
            afterSpace = false;
        }
        started = true;
        if (u != key[j].unicode()) return false;
        ++j;
    }
    return j == key.size();
}
} // namespace relateddetail

QString personQuery(QStringView text) {
    const QString folded = foldText(text);
    for (const Alias &a : kAliases)
        if (folded == QStringView(a.alternative)) return QString::fromUtf16(a.canonical);
    return folded;
}

bool matchesCatalogText(const QString &query, const QString &title, const QString &cast, const QString &director) {
    if (foldText(title).contains(foldText(query))) return true;
    const QString person = withoutSpaces(personQuery(query));
    if (person.size() <= 2) return false;
    return withoutSpaces(foldText(QString(cast + u',' + director))).contains(person);
}
