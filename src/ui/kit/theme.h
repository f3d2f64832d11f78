#pragma once
// Colours by role and the three text styles of the design.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Colour functions: an opacity between 0 and 1 gives the colour at it.
struct C {
    static QColor b(qreal a); // background 0xFF080808 (dialog barrier 0.84, sheet 0.6)
    static QColor w(qreal a); // off-white 0xFFF5F5F5 (hairlines, idle fills)
    static QColor k(qreal a); // black (player scrims)
};

// A box shadow: colour, offset, blur and spread in logical pixels.
struct ShadowStyle {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;
    // {"color", "x", "y", "blur", "spread"} for the views.
    QVariantMap toMap() const;
    bool operator==(const ShadowStyle &) const = default;
};

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor textOnFill READ textOnFill CONSTANT)
    Q_PROPERTY(QColor radioIdle READ radioIdle CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor recessed READ recessed CONSTANT)
    Q_PROPERTY(QColor placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor selection READ selection CONSTANT)
    Q_PROPERTY(QVariantMap focusShadow READ focusShadowMap CONSTANT)
    Q_PROPERTY(QVariantMap cardShadow READ cardShadowMap CONSTANT)
    Q_PROPERTY(QVariantMap artShadow READ artShadowMap CONSTANT)
    Q_PROPERTY(QVariantMap focusRing READ focusRingMap CONSTANT)
public:
    static Theme *create(QQmlEngine *, QJSEngine *);

    static QColor background() { return QColor::fromRgba(0xFF080808); }
    static QColor accent() { return QColor::fromRgba(0xFFFFE000); }
    static QColor text() { return QColor::fromRgba(0xFFF5F5F5); }
    static QColor textSecondary() { return QColor::fromRgba(0xFFB5B5B5); }
    static QColor textMuted() { return QColor::fromRgba(0xFF909090); }
    static QColor textOnFill() { return QColor::fromRgba(0xFF565656); }
    static QColor radioIdle() { return QColor::fromRgba(0xFF606060); }
    static QColor raised() { return QColor::fromRgba(0xFF141414); }
    static QColor recessed() { return QColor::fromRgba(0xFF161616); }
    static QColor placeholder() { return QColor::fromRgba(0xFF1F1F1F); }
    static QColor error() { return QColor::fromRgba(0xFFFF8A80); }
    // Behind selected text, which keeps its own colour.
    static QColor selection() { return QColor::fromRgba(0x66FBDA1B); }

    // Shadows with meaning: a focused control, cards (dialog, toast), focused
    // artwork, and the focus ring drawn as a second, unblurred shadow.
    static ShadowStyle focusShadow() { return {QColor::fromRgba(0x80000000), QPointF(0, 6), 14, 0}; }
    static ShadowStyle cardShadow() { return {QColor::fromRgba(0x99000000), QPointF(0, 10), 24, 0}; }
    static ShadowStyle artShadow() { return {QColor::fromRgba(0x99000000), QPointF(0, 8), 16, 0}; }
    static ShadowStyle focusRing() { return {accent(), QPointF(0, 0), 0, 4}; }
    QVariantMap focusShadowMap() const { return focusShadow().toMap(); }
    QVariantMap cardShadowMap() const { return cardShadow().toMap(); }
    QVariantMap artShadowMap() const { return artShadow().toMap(); }
    QVariantMap focusRingMap() const { return focusRing().toMap(); }

    // Text styles. Options: w (weight), spacing (a factor of the size),
    // italic (serif). Colours: `t` and `serif` default to `text`, `mono` to
    // `accent`. Line height is the Text item's own (serif: 0.95).
    static QFont textFont(qreal size, const QVariantMap &opts = {});
    static QFont monoFont(qreal size, const QVariantMap &opts = {});
    static QFont serifFont(qreal size, const QVariantMap &opts = {});

    // The families of the design and of the icon sets.
    enum Family { TextFamily, MonoFamily, SerifFamily, IconsOutlined, IconsRounded };
    // Loads the bundled fonts from the resources (once; later calls only
    // answer) and maps the design's family names to the loaded ones. False
    // when a file did not load.
    static bool loadFonts();
    // The family to ask for: the loaded one, else the design's name.
    static QString family(Family family);
    // Where a face of the design is not installed, a like one stands in.
    static void installFontSubstitutes();

    Q_INVOKABLE QColor b(qreal a) const { return C::b(a); }
    Q_INVOKABLE QColor w(qreal a) const { return C::w(a); }
    Q_INVOKABLE QColor k(qreal a) const { return C::k(a); }
    Q_INVOKABLE QFont t(qreal size, const QVariantMap &opts = {}) const { return textFont(size, opts); }
    Q_INVOKABLE QFont mono(qreal size, const QVariantMap &opts = {}) const { return monoFont(size, opts); }
    Q_INVOKABLE QFont serif(qreal size, const QVariantMap &opts = {}) const { return serifFont(size, opts); }

private:
    Theme() = default;
};
