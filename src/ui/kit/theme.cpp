/*
 * Turns the design's colours, shadows and text styles into Qt values. Each text style reads its
 * family from one shared table that starts with the design's names. loadFonts() replaces those
 * entries with the names the font files report, then installs substitutions so that the design's
 * names still lead to the loaded faces.
 */
#include "ui/kit/theme.h"

#include <QFontDatabase>
#include <QQmlEngine>

#include <array>

QVariantMap ShadowStyle::toMap() const {
    return {{QStringLiteral("color"), color}, {QStringLiteral("x"), offset.x()}, {QStringLiteral("y"), offset.y()},
            {QStringLiteral("blur"), blur}, {QStringLiteral("spread"), spread}};
}

namespace {
QColor withAlpha(QRgb rgb, qreal a) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(qBound<qreal>(0, a, 1)));
    return c;
}

// The design's names; the loaded families replace them once the fonts are in.
std::array<QString, 5> &families() {
    // Indexed by Theme::Family, so the order here must match that enum.
    static std::array<QString, 5> f{QStringLiteral("Bricolage"), QStringLiteral("JetBrainsMono"),
                                    QStringLiteral("InstrumentSerif"), QStringLiteral("Material Icons Outlined"),
                                    QStringLiteral("Material Icons Round")};
    return f;
}

QFont style(const QString &family, qreal size, int weight, qreal spacing, const QVariantMap &opts) {
    QFont f(family);
    // Qt refuses pixel sizes of zero or less, so a tiny size becomes 1; 13.5 rounds to 14.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(opts.value(QStringLiteral("w"), weight).toInt()));
    const qreal sp = opts.value(QStringLiteral("spacing"), spacing).toReal();
    // The factor becomes pixels through the unrounded size: 0.18 at size 20 gives 3.6, and -0.025
    // at size 40 gives -1.
    if (sp != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, sp * size);
    if (opts.value(QStringLiteral("italic")).toBool()) f.setItalic(true);
    return f;
}
} // namespace

QColor C::b(qreal a) { return withAlpha(0x080808, a); }
QColor C::w(qreal a) { return withAlpha(0xF5F5F5, a); }
QColor C::k(qreal a) { return withAlpha(0x000000, a); }

bool Theme::loadFonts() {
    static const struct {
        const char *file;
        Family family;
    } kFiles[] = {
        {"bricolage-grotesque-latin-400-normal.woff2", TextFamily},
        {"bricolage-grotesque-latin-500-normal.woff2", TextFamily},
        {"bricolage-grotesque-latin-600-normal.woff2", TextFamily},
        {"bricolage-grotesque-latin-700-normal.woff2", TextFamily},
        {"JetBrainsMono-Medium.ttf", MonoFamily},
        {"JetBrainsMono-Bold.ttf", MonoFamily},
        {"instrument-serif-latin-400-normal.woff2", SerifFamily},
        {"instrument-serif-latin-400-italic.woff2", SerifFamily},
        {"material-icons-outlined.woff2", IconsOutlined},
        {"material-icons-round.woff2", IconsRounded},
    };
    // -1 means not tried yet. It turns 0 before the loop, so a file that fails is not tried again
    // by later calls.
    static int loaded = -1;
    if (loaded < 0) {
        loaded = 0;
        for (const auto &f : kFiles) {
            const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Quno/Kit/fonts/") +
                                                             QLatin1String(f.file));
            // A file may name several families (one per style); the first is the family.
            const QStringList names = QFontDatabase::applicationFontFamilies(id);
            // A file that fails leaves its family's entry alone and is not counted, which makes
            // the answer false.
            if (id < 0 || names.isEmpty()) continue;
            // Files of one family write the same entry, so the name from the last one that loaded
            // stays.
            families()[f.family] = names.first();
            ++loaded;
        }
        // Has to follow the loop, because the substitutions take the loaded names from the table.
        installFontSubstitutes();
    }
    return loaded == int(std::size(kFiles));
}

QString Theme::family(Family family) { return families()[family]; }

void Theme::installFontSubstitutes() {
    // The design's names reach the loaded families, then like faces.
    QFont::insertSubstitutions(QStringLiteral("Bricolage"),
                               {families()[TextFamily], QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("JetBrainsMono"),
                               {families()[MonoFamily], QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono")});
    QFont::insertSubstitutions(QStringLiteral("InstrumentSerif"),
                               {families()[SerifFamily], QStringLiteral("DejaVu Serif")});
}

// A new object for each call is enough, as Theme has no members of its own; the family table is
// shared by all of them.
Theme *Theme::create(QQmlEngine *, QJSEngine *) { return new Theme; }

QFont Theme::textFont(qreal size, const QVariantMap &opts) {
    return style(family(TextFamily), size, 600, 0, opts);
}

QFont Theme::monoFont(qreal size, const QVariantMap &opts) {
    return style(family(MonoFamily), size, 500, 0.18, opts);
}

QFont Theme::serifFont(qreal size, const QVariantMap &opts) {
    QVariantMap o = opts;
    o.remove(QStringLiteral("w")); // the serif face has one weight
    return style(family(SerifFamily), size, 400, -0.025, o);
}
