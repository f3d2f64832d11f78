#pragma once
// The text tables as seen by views: one property per key holding its text in
// the language in force (`Tr.home`, `Tr.n_of_m`). A language change rewrites
// the values, so every binding that shows a text follows it without any view
// being rebuilt.

#include <QJSValue>
#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class TextMap : public QQmlPropertyMap {
    Q_OBJECT
    QML_NAMED_ELEMENT(Tr)
    QML_SINGLETON
public:
    static TextMap &instance();
    static TextMap *create(QQmlEngine *, QJSEngine *);

    // Fills the placeholders of a text: Tr.fill(Tr.n_of_m, {n: 3, m: 10}).
    Q_INVOKABLE QString fill(const QString &text, const QJSValue &args) const;

private:
    TextMap();
    void refresh();
};
