#pragma once
// A list for the views whose rows have stable keys (home rows and cards, the
// phone pager, episodes). A new set of rows is applied as removals, moves,
// insertions and changes of the rows that differ, never as a reset: a view
// keeps its delegates for the rows that stay, and with them the focus, the
// scroll and the current index.

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "ui/kit/keyed_rows.h"

struct KeyedListRow {
    QString key;
    QVariantMap entry;
    bool operator==(const KeyedListRow &) const = default;
};

class KeyedList : public KeyedRows<KeyedListRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("filled by the screens' states")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { KeyRole = Qt::UserRole + 1, EntryRole };

    using Row = KeyedListRow;

    explicit KeyedList(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes `rows` in their order. A key met again further on is told apart
    // by its place among the rows with that key.
    void setRows(QList<Row> rows);

    // The entry at `index` (empty outside the list), and where `key` is (-1: nowhere).
    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE int indexOf(const QString &key) const;

signals:
    void countChanged();

private:
    void countWasChanged() override { emit countChanged(); }
};
