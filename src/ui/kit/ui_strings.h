#pragma once
// Every text the viewer sees is looked up here by key, in Portuguese (Brazil)
// or English. The tables live in a data file of the resources.
//
// Inside a QObject subclass, QObject::tr hides the free function below: call
// ::tr("key") there.

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Placeholder values in the order they are filled: each replacement works on
// the result of the one before, so the order is part of the meaning.
using Placeholders = QList<QPair<QString, QVariant>>;

class Strings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString lang READ lang WRITE setLang NOTIFY langChanged)
    Q_PROPERTY(bool isTv READ isTv NOTIFY isTvChanged)
public:
    static Strings &instance();
    static Strings *create(QQmlEngine *, QJSEngine *);

    // The language in force, "pt" at start.
    static QString lang();
    static void setLang(const QString &code);
    // Set once at start-up; while true the phone wording is skipped.
    static bool isTv();
    static void setIsTv(bool tv);

    // The text of `key` in the language in force, placeholders filled; the key
    // itself when no table holds it.
    static QString text(const QString &key, const Placeholders &args = {});
    // Replaces each "{name}" in order; a null value counts as the empty text.
    static QString fill(QString text, const Placeholders &args);
    // Every key of the tables (phone, first, main), without repeats.
    static QStringList keys();

    // Placeholders from a JS object ({n: 3, m: 10}, kept in its written
    // order) or from an array of [name, value] pairs (Tr.fill in views).
    static Placeholders placeholdersFrom(const QJSValue &args);

signals:
    void langChanged();
    void isTvChanged();

private:
    Strings() = default;
};

QString tr(const QString &key, const Placeholders &args = {});
