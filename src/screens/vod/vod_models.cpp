/*
 * Both models are flat lists that compare the new row keys with the old ones, in order, to choose
 * between dataChanged and a full reset. The poster model stores raw entry pointers, so the record
 * that owns them has to be held alongside. setMarks emits nothing, so new marks reach the view
 * with the next setEntries.
 */
#include "screens/vod/vod_models.h"

#include "provider/titles.h"

int VodChipModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_chips.size()); }

QVariant VodChipModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_chips.size())) return {};
    const VodChip &c = m_chips[size_t(index.row())];
    switch (role) {
    case KeyRole: return c.key;
    case LabelRole: return c.label;
    case IconRole: return c.icon;
    case AdultRole: return c.adult;
    default: return {};
    }
}

QHash<int, QByteArray> VodChipModel::roleNames() const {
    return {{KeyRole, "chipKey"}, {LabelRole, "chipLabel"}, {IconRole, "chipIcon"}, {AdultRole, "chipAdult"}};
}

void VodChipModel::setChips(std::vector<VodChip> chips) {
    // Also covers two empty lists, so the dataChanged below always has a row to name.
    if (chips == m_chips) return;
    bool sameKeys = chips.size() == m_chips.size();
    for (size_t i = 0; sameKeys && i < chips.size(); ++i) sameKeys = chips[i].key == m_chips[i].key;
    if (sameKeys) {
        m_chips = std::move(chips);
        emit dataChanged(index(0), index(int(m_chips.size()) - 1));
        return;
    }
    beginResetModel();
    m_chips = std::move(chips);
    endResetModel();
}

int VodPosterModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant VodPosterModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_entries.size())) return {};
    const VodEntry &e = *m_entries[size_t(index.row())];
    switch (role) {
    case KeyRole: return e.id;
    case TitleRole: return splitYear(e.title).first;
    case PosterRole: return e.poster;
    case RatingRole: return e.rating;
    case ProgressRole: {
        // Without a callback or a value the role is an invalid QVariant, which stays distinct from
        // a progress of 0.
        const auto p = m_marks.progress ? m_marks.progress(e) : std::nullopt;
        return p ? QVariant(*p) : QVariant();
    }
    case BookmarkedRole: return m_marks.bookmarked && m_marks.bookmarked(e);
    default: return {};
    }
}

QHash<int, QByteArray> VodPosterModel::roleNames() const {
    return {{KeyRole, "entryKey"},       {TitleRole, "entryTitle"},       {PosterRole, "entryPoster"},
            {RatingRole, "entryRating"}, {ProgressRole, "entryProgress"}, {BookmarkedRole, "entryBookmarked"}};
}

void VodPosterModel::setEntries(VodEntries entries, VodOrderedPtr owner) {
    bool sameKeys = entries.size() == m_entries.size();
    for (size_t i = 0; sameKeys && i < entries.size(); ++i)
        sameKeys = entries[i] == m_entries[i] || entries[i]->id == m_entries[i]->id;
    if (sameKeys) {
        // The pointers are replaced before the owner, since dropping the old record first could
        // leave m_entries dangling.
        m_entries = std::move(entries);
        m_owner = std::move(owner);
        // Sent even when every entry is identical, as the marks may have changed. Two empty lists
        // also get here and have no row to report.
        if (!m_entries.empty()) emit dataChanged(index(0), index(int(m_entries.size()) - 1));
        return;
    }
    beginResetModel();
    m_entries = std::move(entries);
    m_owner = std::move(owner);
    endResetModel();
}
