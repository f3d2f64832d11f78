#pragma once
// The rows of the tracks sheet for one kind ("audio", "subtitles" or
// "resolution"): each row's label and check, what selecting it does, the
// heading and the row focused first. A kind with nothing to choose gives no
// rows but the text key of the toast that says so.

#include <QString>
#include <QVariantList>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class Player;

struct TrackSheetRows {
    QString heading;
    // {label, checked} per row.
    QVariantList rows;
    std::vector<std::function<QCoro::Task<>()>> apply;
    int focusRow = 0;
    // Set when the sheet does not open.
    QString emptyKey;
};

TrackSheetRows trackSheetRows(const QString &which, const std::shared_ptr<Player> &player);

// A track's label: its title and its language in upper case, or its number.
QString trackLabel(const QString &title, const QString &language, int index);
