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
    f.key = movie.matchKey();
    f.name = movie.name;
    f.year = movie.year;
    return f;
}

TitleFields seriesFields(const SeriesItem &series) {
    TitleFields f;
    f.added = series.added < 1 ? series.lastModified : series.added;
    f.categoryId = series.categoryId;
    f.id = series.seriesId;
    f.key = series.matchKey();
    f.name = series.name;
    f.year = series.year;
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
