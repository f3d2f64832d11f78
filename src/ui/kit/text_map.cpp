/*
 * Copies every text of the string tables into a property map, when built and again on each change
 * of language or television flag.
 */
#include "ui/kit/text_map.h"

#include "ui/kit/ui_strings.h"

#include <QQmlEngine>

TextMap &TextMap::instance() {
    static TextMap *m = new TextMap;
    return *m;
}

TextMap *TextMap::create(QQmlEngine *, QJSEngine *) {
    TextMap *m = &instance();
    // The engine would otherwise take ownership and delete the object that instance() keeps
    // handing out.
    QJSEngine::setObjectOwnership(m, QJSEngine::CppOwnership);
    return m;
}

TextMap::TextMap() : QQmlPropertyMap(this, nullptr) {
    refresh();
    connect(&Strings::instance(), &Strings::langChanged, this, &TextMap::refresh);
    connect(&Strings::instance(), &Strings::isTvChanged, this, &TextMap::refresh);
}

void TextMap::refresh() {
    for (const QString &k : Strings::keys()) insert(k, Strings::text(k));
}

QString TextMap::fill(const QString &text, const QJSValue &args) const {
    return Strings::fill(text, Strings::placeholdersFrom(args));
}

