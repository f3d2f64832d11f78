#include "ui/kit/keyed_list.h"

#include <QHash>
#include <QSet>

KeyedList::KeyedList(QObject *parent) : QAbstractListModel(parent) {}

int KeyedList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant KeyedList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Row &r = m_rows[index.row()];
    switch (role) {
    case KeyRole: return r.key;
    case EntryRole: return r.entry;
    default: return {};
    }
}

QHash<int, QByteArray> KeyedList::roleNames() const { return {{KeyRole, "key"}, {EntryRole, "entry"}}; }

void KeyedList::setRows(QList<Row> rows) {
    QHash<QString, int> seen;
    for (Row &r : rows) {
        const int n = seen[r.key]++;
        if (n > 0) r.key += QChar(0x1f) + QString::number(n);
    }
    QSet<QString> wanted;
    for (const Row &r : std::as_const(rows)) wanted.insert(r.key);
    const int before = count();

    for (int i = count() - 1; i >= 0; --i) {
        if (wanted.contains(m_rows[i].key)) continue;
        int first = i;
        while (first > 0 && !wanted.contains(m_rows[first - 1].key)) --first;
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    // What is left is a subset of the new rows: bring each into place.
    for (int i = 0; i < rows.size(); ++i) {
        const Row &want = rows[i];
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
        if (m_rows[i].entry != want.entry) {
            m_rows[i].entry = want.entry;
            emit dataChanged(index(i), index(i), {EntryRole});
        }
    }
    if (count() != before) emit countChanged();
}

QVariantMap KeyedList::get(int i) const { return i >= 0 && i < count() ? m_rows[i].entry : QVariantMap(); }

int KeyedList::indexOf(const QString &key) const {
    for (int i = 0; i < count(); ++i)
        if (m_rows[i].key == key) return i;
    return -1;
}
