#pragma once
// What NetImage loads for an address: only http and https addresses are
// fetched; anything else shows the fallback and fetches nothing.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class NetImageSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static NetImageSource *create(QQmlEngine *, QJSEngine *);

    static bool isFetchable(const QString &url);
    // The image source for a fetchable address; the empty source otherwise.
    static QUrl sourceFor(const QString &url);

    Q_INVOKABLE bool fetchable(const QString &url) const { return isFetchable(url); }
    Q_INVOKABLE QUrl source(const QString &url) const { return sourceFor(url); }

private:
    NetImageSource() = default;
};
