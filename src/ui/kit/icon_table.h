#pragma once
// The named icons of the kit: each name gives a glyph of the Material Icons
// font in its outlined and its filled form, each from the outlined or the
// rounded set.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <span>

class QQmlEngine;
class QJSEngine;

struct IconGlyph {
    char16_t codepoint;
    bool rounded; // from the rounded set, else the outlined one
    QString text() const { return QString(QChar(codepoint)); }
    QString family() const;
};

struct IconEntry {
    const char *name;
    IconGlyph outlined;
    IconGlyph filled;
    // The names of the glyphs in the Material set (the font's ligatures).
    const char *outlinedName;
    const char *filledName;
};

// Every entry, in table order.
std::span<const IconEntry> iconTable();
std::optional<IconEntry> iconFor(const QString &name);

// `Icons` in views: what VytIcon draws for a name.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Icons *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE bool has(const QString &name) const { return iconFor(name).has_value(); }
    // The glyph's text, empty for a name that is not in the table.
    Q_INVOKABLE QString glyph(const QString &name, bool filled) const;
    // The font family of that glyph.
    Q_INVOKABLE QString family(const QString &name, bool filled) const;

private:
    Icons() = default;
};
