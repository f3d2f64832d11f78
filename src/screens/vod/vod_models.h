#pragma once
// The two lists a grid shows: its chips and its posters. Each row has a
// stable key; a rebuild with the same keys only tells that rows changed, so
// the focused delegate, the current index and the scroll survive it.

#include "screens/vod/vod_entries.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

struct VodChip {
    QString key;  // category id, "#recent", "#fav" or "#search"
    QString label;
    QString icon;
    bool adult = false;

    bool operator==(const VodChip &) const = default;
};

class VodChipModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the grid screen")
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, IconRole, AdultRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setChips(std::vector<VodChip> chips);
    const std::vector<VodChip> &chips() const { return m_chips; }

private:
    std::vector<VodChip> m_chips;
};

// What a poster shows beyond its entry.
struct VodPosterMarks {
    std::function<std::optional<double>(const VodEntry &)> progress;
    std::function<bool(const VodEntry &)> bookmarked;
};

class VodPosterModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the grid screen")
public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, PosterRole, RatingRole, ProgressRole, BookmarkedRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMarks(VodPosterMarks marks) { m_marks = std::move(marks); }
    // Holds `owner` (the record the entries live in) while they are shown.
    void setEntries(VodEntries entries, VodOrderedPtr owner);
    const VodEntries &entries() const { return m_entries; }

private:
    VodEntries m_entries;
    VodOrderedPtr m_owner;
    VodPosterMarks m_marks;
};
