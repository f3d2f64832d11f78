#pragma once
// The one way a list for the views takes new contents: rows with stable keys
// are removed, moved, inserted and changed one by one, never reset, so a view
// keeps the delegates of the rows that stay, and with them the focus, the
// scroll and the current index. Row needs a QString `key` (unique in a list)
// and operator==.

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

template <class Row>
class KeyedRows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }

    // Where `key` is (-1: nowhere).
    int indexOf(const QString &key) const {
        for (int i = 0; i < count(); ++i)
            if (m_rows[i].key == key) return i;
        return -1;
    }

protected:
    // The model's own countChanged().
    virtual void countWasChanged() = 0;

    // Brings the rows to `next`; a changed row ticks `roles` (all when empty).
    void applyRows(QList<Row> next, const QList<int> &roles = {}) {
        const int before = count();
        if (m_rows.isEmpty() && !next.isEmpty()) {
            beginInsertRows({}, 0, int(next.size()) - 1);
            m_rows = std::move(next);
            endInsertRows();
            countWasChanged();
            return;
        }
        QSet<QString> wanted;
        for (const Row &r : std::as_const(next)) wanted.insert(r.key);
        // Rows whose key is gone leave first, from the end, a run at a time.
        for (int i = count() - 1; i >= 0; --i) {
            if (wanted.contains(m_rows[i].key)) continue;
            int first = i;
            while (first > 0 && !wanted.contains(m_rows[first - 1].key)) --first;
            beginRemoveRows({}, first, i);
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first;
        }
        // What is left is a subset of the new rows: each place takes its row,
        // in place, moved up from below, or new.
        for (int i = 0; i < next.size(); ++i) {
            const Row &want = next[i];
            if (i >= count() || m_rows[i].key != want.key) {
                int from = -1;
                for (int j = i + 1; j < count(); ++j)
                    if (m_rows[j].key == want.key) {
                        from = j;
                        break;
                    }
                if (from < 0) {
                    beginInsertRows({}, i, i);
                    m_rows.insert(i, want);
                    endInsertRows();
                    continue;
                }
                beginMoveRows({}, from, from, {}, i);
                m_rows.move(from, i);
                endMoveRows();
            }
            if (!(m_rows[i] == want)) {
                m_rows[i] = want;
                emit dataChanged(index(i), index(i), roles);
            }
        }
        if (count() != before) countWasChanged();
    }

    QList<Row> m_rows;
};
