#pragma once
// Small texts and positions the screens share: durations and the focus of a
// row whose contents change.

#include <QString>

#include <algorithm>

// Minutes rounded (1 at least): "45 min", "1h", "1h 01min", "2h 15min".
QString formatLeft(qint64 ms);
// The same from whole minutes, the fraction dropped: 59 min 59 s is "59 min".
QString formatMeasured(qint64 ms);

// Where the focus goes when a row's items change: on the same item when it is
// still there, else the old index within the new list (0 for an empty list).
template <typename List>
int columnAfterChange(const List &oldItems, const List &newItems, int index) {
    const auto newSize = qsizetype(std::size(newItems));
    if (newSize == 0) return 0;
    if (index >= 0 && index < qsizetype(std::size(oldItems))) {
        const auto &item = *(std::begin(oldItems) + index);
        const auto it = std::find(std::begin(newItems), std::end(newItems), item);
        if (it != std::end(newItems)) return int(it - std::begin(newItems));
    }
    return int(std::clamp<qsizetype>(index, 0, newSize - 1));
}
