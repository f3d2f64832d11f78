#include "ui/kit/theme.h"

#include <QQmlEngine>

namespace {
QColor withAlpha(QRgb rgb, qreal a) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(qBound<qreal>(0, a, 1)));
    return c;
}

QFont style(const QString &family, qreal size, int weight, qreal spacing, const QVariantMap &opts) {
    QFont f(family);
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(opts.value(QStringLiteral("w"), weight).toInt()));
    const qreal sp = opts.value(QStringLiteral("spacing"), spacing).toReal();
    if (sp != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, sp * size);
    if (opts.value(QStringLiteral("italic")).toBool()) f.setItalic(true);
    return f;
}
} // namespace

QColor C::b(qreal a) { return withAlpha(0x080808, a); }
QColor C::w(qreal a) { return withAlpha(0xF5F5F5, a); }
QColor C::k(qreal a) { return withAlpha(0x000000, a); }

void Theme::installFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("Bricolage"),
                               {QStringLiteral("Bricolage Grotesque"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("JetBrainsMono"),
                               {QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono")});
    QFont::insertSubstitutions(QStringLiteral("InstrumentSerif"),
                               {QStringLiteral("Instrument Serif"), QStringLiteral("DejaVu Serif")});
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) { return new Theme; }

QFont Theme::textFont(qreal size, const QVariantMap &opts) {
    return style(QStringLiteral("Bricolage"), size, 600, 0, opts);
}

QFont Theme::monoFont(qreal size, const QVariantMap &opts) {
    return style(QStringLiteral("JetBrainsMono"), size, 500, 0.18, opts);
}

QFont Theme::serifFont(qreal size, const QVariantMap &opts) {
    QVariantMap o = opts;
    o.remove(QStringLiteral("w")); // the serif face has one weight
    return style(QStringLiteral("InstrumentSerif"), size, 400, -0.025, o);
}
