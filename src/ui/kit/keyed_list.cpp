/*
 * Serves keyed rows to views and makes their keys unique before KeyedRows works out the changes.
 */
#include "ui/kit/keyed_list.h"

#include <QHash>

KeyedList::KeyedList(QObject *parent) : KeyedRows(parent) {}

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
        // applyRows matches rows by key, so repeats get a suffix: a, b, a becomes a, b, a + 0x1f +
        // "1".
        const int n = seen[r.key]++;
        if (n > 0) r.key += QChar(0x1f) + QString::number(n);
    }
    // Only the entry can differ in a row that stays, as a new key makes a new row.
    applyRows(std::move(rows), {EntryRole});
}

QVariantMap KeyedList::get(int i) const { return i >= 0 && i < count() ? m_rows[i].entry : QVariantMap(); }

int KeyedList::indexOf(const QString &key) const { return KeyedRows::indexOf(key); }
