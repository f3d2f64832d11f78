/*
 * Decides from its wording whether a text, a title or a category is adult: a category id is
 * resolved to its name, which is checked for a few fragments and then against one shared pattern.
 */
#include "provider/adult_filter.h"

#include <QRegularExpression>

namespace {
// Letters and digits are written out (not \w): the locale must not decide
// what stands alone. The range U+00C0..U+024F keeps "pornô" one word.
const QRegularExpression &adultPattern() {
    static const QRegularExpression re = [] {
        QRegularExpression r(
            QStringLiteral("(^|[^a-z0-9\\x{00c0}-\\x{024f}])"
                           "(xxx+|porn[a-z0-9\\x{00c0}-\\x{024f}]*|onlyfans|only ?fans|privacy|adult[oa]s?|adults?|"
                           "hentai|er[o\\x{00f3}]tic[a-z0-9\\x{00c0}-\\x{024f}]*|playboy|brasileirinhas|sexy ?hot|"
                           "camgirls?|nsfw)(?![a-z0-9\\x{00c0}-\\x{024f}])"
                           "|\\+ ?18|18 ?\\+"),
            QRegularExpression::CaseInsensitiveOption);
        // Runs once, on first use; later calls share the compiled pattern.
        r.optimize();
        return r;
    }();
    return re;
}
} // namespace

bool isAdultText(QStringView text) { return adultPattern().match(text).hasMatch(); }

bool isAdultName(QStringView name) {
    const QString lower = name.toString().toLower();
    // These fragments count anywhere, even inside a longer word: "adulthood" matches here, though
    // the pattern refuses it.
    if (lower.contains(u"xxx") || lower.contains(u"adult") || lower.contains(u"porn")) return true;
    return isAdultText(name);
}

bool isAdultCategory(const std::vector<Category> &categories, QStringView id) {
    // The first category with this id decides; an unknown id is not adult.
    for (const Category &c : categories)
        if (c.id == id) return isAdultName(c.name);
    return false;
}
