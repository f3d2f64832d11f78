/*
 * Turns card rows into roles for QML and leaves the row-by-row update to KeyedRows. A new field
 * needs a role, a case in data and a name in roleNames.
 */
#include "ui/kit/card_list_model.h"

CardListModel::CardListModel(QObject *parent) : KeyedRows(parent) {}

QVariant CardListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size())) return {};
    const CardRow &r = m_rows[index.row()];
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

// Repeated here because moc can't make a class template's methods invokable.
int CardListModel::indexOf(const QString &key) const { return KeyedRows::indexOf(key); }

void CardListModel::setRows(std::vector<CardRow> rows) {
    // The strings are moved, not copied, into the list the base takes.
    applyRows(QList<CardRow>(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end())));
}
