#pragma once
// The texts the cards show for catalogue values: a rating's short text and a
// channel's initials.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class CardText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CardText *create(QQmlEngine *, QJSEngine *);

    // Views pass the language so that the text follows it.
    Q_INVOKABLE QString ratingText(const QString &rating, const QString &lang = {}) const;
    Q_INVOKABLE QString initials(const QString &name) const;

private:
    CardText() = default;
};
