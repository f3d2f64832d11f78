/*
 * Answers the view's reads from two places: the key, name, number and icon come from the group
 * held in m_list, while everything that can change under a standing list is asked of m_source on
 * each read and never stored. setList picks between a full reset and a mere tick, and the tick
 * methods name the roles the view has to read again.
 */
#include "screens/live/live_channel_model.h"
#include "screens/live/live_text.h"

LiveChannelModel::LiveChannelModel(LiveRowSource *source, QObject *parent) : QAbstractListModel(parent), m_source(source) {}

int LiveChannelModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_list.size()); }

QHash<int, QByteArray> LiveChannelModel::roleNames() const {
    return {{KeyRole, "key"},           {NameRole, "name"},       {NumRole, "num"},
            {IconRole, "icon"},         {FavouriteRole, "favourite"}, {PlayingRole, "playing"},
            {BlocksRole, "blocks"},     {PlaceholderRole, "placeholder"}, {UpcomingRole, "upcoming"}};
}

QVariant LiveChannelModel::data(const QModelIndex &index, int role) const {
    // A valid index has no negative row, so only the upper end needs a check.
    if (!index.isValid() || index.row() >= m_list.size()) return {};
    const LiveGroupPtr &g = m_list.at(index.row());
    switch (role) {
    case KeyRole: return g->key;
    case NameRole: return g->name;
    case NumRole: return g->first().num.isEmpty() ? QString() : pad2(g->first().num);
    case IconRole: return g->icon;
    case FavouriteRole: return m_source->rowFavourite(*g);
    case PlayingRole: return m_source->rowPlaying(*g);
    case BlocksRole: return m_source->rowBlocks(*g);
    case PlaceholderRole: return m_source->rowPlaceholder(*g);
    case UpcomingRole: return m_source->rowUpcoming(*g);
    }
    return {};
}

void LiveChannelModel::setList(const QList<LiveGroupPtr> &list, const QString &key) {
    // Equal sizes come first, as std::equal walks m_list by the length of the new list. Lists that
    // share one buffer are equal without a look at their elements.
    if (key == m_key && list.size() == m_list.size() &&
        (list.constData() == m_list.constData() || std::equal(list.begin(), list.end(), m_list.begin()))) {
        tickAll();
        return;
    }
    beginResetModel();
    m_list = list;
    m_key = key;
    endResetModel();
}

void LiveChannelModel::tickBlocks() {
    // An empty list has no last row: size - 1 would be -1.
    if (!m_list.isEmpty()) emit dataChanged(index(0), index(int(m_list.size()) - 1), {BlocksRole, UpcomingRole});
}

void LiveChannelModel::tickAll() {
    if (!m_list.isEmpty())
        emit dataChanged(index(0), index(int(m_list.size()) - 1), {FavouriteRole, PlayingRole});
}
