import QtQuick

// A panel's parts in one column that scrolls up and down.
Flickable {
    id: scroll
    default property alias parts: column.data
    contentWidth: width
    contentHeight: column.height + 60
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        width: scroll.width
    }
}
