/*
 * Keeps the whole list in m_chips but tells the view only of the first m_shown entries. setChips
 * either swaps the values in place or empties the rows and starts grow, which raises m_shown
 * through grant, frame after frame. finish uses grant as well, so it may cut in while grow is
 * waiting.
 */
#include "screens/live/live_chip_model.h"

#include "base/clock.h"
#include "base/latch.h"
#include "base/tasks.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {
QString keyOf(const QVariant &chip) { return chip.toMap().value(QStringLiteral("key")).toString(); }
} // namespace

LiveChipModel::LiveChipModel(QObject *parent) : QAbstractListModel(parent) {}

int LiveChipModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown); }

QHash<int, QByteArray> LiveChipModel::roleNames() const {
    return {{KeyRole, "chipKey"}, {LabelRole, "chipLabel"}, {AdultRole, "chipAdult"}, {IconRole, "chipIcon"}};
}

QVariant LiveChipModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_shown) return {};
    const QVariantMap chip = m_chips.at(index.row()).toMap();
    switch (role) {
    case KeyRole: return chip.value(QStringLiteral("key")).toString();
    case LabelRole: return chip.value(QStringLiteral("label")).toString();
    case AdultRole: return chip.value(QStringLiteral("adult")).toBool();
    case IconRole: return chip.value(QStringLiteral("icon")).toString();
    }
    return {};
}

void LiveChipModel::setChips(const QVariantList &chips) {
    if (chips == m_chips) return;
    // The order counts too: the same keys in another order are another list.
    const bool sameKeys = chips.size() == m_chips.size() &&
                          std::equal(chips.begin(), chips.end(), m_chips.begin(),
                                     [](const QVariant &a, const QVariant &b) { return keyOf(a) == keyOf(b); });
    if (sameKeys) {
        m_chips = chips;
        // Only rows the view knows are reported. A grow under way keeps its generation and hands
        // out the rest with the new values.
        if (m_shown > 0) emit dataChanged(index(0), index(int(m_shown) - 1));
        return;
    }
    // A grow still waiting for the former list finds another number when it wakes, and ends.
    const int generation = ++m_generation;
    beginResetModel();
    m_chips = chips;
    m_shown = 0;
    endResetModel();
    if (!m_chips.isEmpty()) runDetached(grow(generation), QStringLiteral("live"));
}

QCoro::Task<> LiveChipModel::grow(int generation) {
    QPointer<LiveChipModel> self(this);
    do {
        // One slice a frame, so that each frame takes in only a slice's chips,
        // and not among the frame's other callbacks: the first turn lets the
        // timers that came due behind them go first, the slice runs on the next.
        auto shown = std::make_shared<Latch>();
        // The callback shares the latch, so it stays alive whichever of the two is done last.
        Clock::get().afterNextFrame([shown] { shown->set(); });
        co_await *shown;
        co_await yieldToLoop();
        co_await yieldToLoop();
        // self is tested first, since m_generation belongs to an object that may be gone after the
        // waits.
        if (!self || generation != m_generation) co_return;
        QElapsedTimer slice;
        slice.start();
        while (!complete() && slice.nsecsElapsed() < kSliceNs) grant(m_shown + kBatch);
    } while (!complete());
}

void LiveChipModel::grant(qsizetype count) {
    // With 10 chips and 8 shown, a count of 12 gives last = 9 and inserts rows 8 to 9. A count
    // that adds nothing returns below, so rows are never taken away here.
    const qsizetype last = std::min(count, m_chips.size()) - 1;
    if (last < m_shown) return;
    beginInsertRows({}, int(m_shown), int(last));
    // Changed between begin and end, because rowCount reads m_shown and must agree with the insert
    // being announced.
    m_shown = last + 1;
    endInsertRows();
}
