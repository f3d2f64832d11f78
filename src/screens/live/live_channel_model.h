#pragma once
// The channel list on screen: one row per channel group. What a row shows
// beyond the group (favourite, playing, the guide blocks, the placeholder and
// the next programmes) comes from its source; reading a row's blocks is how
// the row asks for its guide, and a guide that arrives ticks only its own row. A new list of the
// same channels under the same key only ticks the rows, so the view keeps its
// delegates, its focus and its scroll.

#include "live/live_build.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class LiveRowSource {
public:
    virtual ~LiveRowSource() = default;
    virtual bool rowFavourite(const LiveGroup &group) const = 0;
    virtual bool rowPlaying(const LiveGroup &group) const = 0;
    // The row's guide blocks; asks for the guide when it is not there yet.
    virtual QVariantList rowBlocks(const LiveGroup &group) = 0;
    virtual QString rowPlaceholder(const LiveGroup &group) const = 0;
    // The next programmes as lines; asks for the guide too.
    virtual QStringList rowUpcoming(const LiveGroup &group) = 0;
};

class LiveChannelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live screen")
public:
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, NumRole, IconRole, FavouriteRole, PlayingRole, BlocksRole,
                PlaceholderRole, UpcomingRole };
    LiveChannelModel(LiveRowSource *source, QObject *parent);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setList(const QList<LiveGroupPtr> &list, const QString &key);
    void tickRow(int row) { emit dataChanged(index(row), index(row)); }
    // Favourite and playing of every row.
    void tickAll();
    // The guide blocks of every row, laid out again.
    void tickBlocks();

private:
    LiveRowSource *m_source;
    QList<LiveGroupPtr> m_list;
    QString m_key;
};
