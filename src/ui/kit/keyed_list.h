#pragma once
// A list for the views whose rows have stable keys (home rows and cards, the
// phone pager, episodes). A new set of rows is applied as removals, moves,
// insertions and changes of the rows that differ, never as a reset: a view
// keeps its delegates for the rows that stay, and with them the focus, the
// scroll and the current index.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class KeyedList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("filled by the screens' states")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { KeyRole = Qt::UserRole + 1, EntryRole };

    struct Row {
        QString key;
        QVariantMap entry;
    };

    explicit KeyedList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }

    // Takes `rows` in their order. A key met again further on is told apart
    // by its place among the rows with that key.
    void setRows(QList<Row> rows);

    // The entry at `index` (empty outside the list), and where `key` is (-1: nowhere).
    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE int indexOf(const QString &key) const;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};
