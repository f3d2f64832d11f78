#include "ui/kit/card_list_model.h"

#include <QSet>

CardListModel::CardListModel(QObject *parent) : QAbstractListModel(parent) {}

int CardListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CardListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size())) return {};
    const CardRow &r = m_rows[size_t(index.row())];
    switch (role) {
    case KeyRole: return r.key;
    case ImageRole: return r.image;
    case TitleRole: return r.title;
    case YearRole: return r.year;
    case RatingRole: return r.rating;
    case SubtitleRole: return r.subtitle;
    case KindRole: return r.kind;
    }
    return {};
}

QHash<int, QByteArray> CardListModel::roleNames() const {
    return {{KeyRole, "key"},       {ImageRole, "image"},       {TitleRole, "title"}, {YearRole, "year"},
            {RatingRole, "rating"}, {SubtitleRole, "subtitle"}, {KindRole, "kind"}};
}

int CardListModel::indexOf(const QString &key) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key) return int(i);
    return -1;
}

void CardListModel::setRows(std::vector<CardRow> rows) {
    const int before = count();
    if (m_rows.empty() && !rows.empty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        emit countChanged();
        return;
    }
    // Rows whose key is gone leave first, from the end.
    QSet<QString> wanted;
    for (const CardRow &r : rows) wanted.insert(r.key);
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (wanted.contains(m_rows[size_t(i)].key)) continue;
        beginRemoveRows({}, i, i);
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }
    // Then each position takes its row: in place, moved up from below, or new.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i < m_rows.size() && m_rows[i].key == rows[i].key) {
            if (!(m_rows[i] == rows[i])) {
                m_rows[i] = rows[i];
                emit dataChanged(index(int(i)), index(int(i)));
            }
            continue;
        }
        size_t at = i + 1;
        while (at < m_rows.size() && m_rows[at].key != rows[i].key) ++at;
        if (at < m_rows.size()) {
            beginMoveRows({}, int(at), int(at), {}, int(i));
            CardRow moved = std::move(m_rows[at]);
            m_rows.erase(m_rows.begin() + qsizetype(at));
            m_rows.insert(m_rows.begin() + qsizetype(i), std::move(moved));
            endMoveRows();
            if (!(m_rows[i] == rows[i])) {
                m_rows[i] = rows[i];
                emit dataChanged(index(int(i)), index(int(i)));
            }
        } else {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(m_rows.begin() + qsizetype(i), rows[i]);
            endInsertRows();
        }
    }
    if (count() != before) emit countChanged();
}
