import QtQuick
import Quno.Kit

// The tracks sheet's content, inside the kit's sheet frame: the heading, the
// title and one row per choice; closes with the chosen row (Back dismisses it).
Column {
    id: root

    property DialogHandle dialog
    property string heading
    property string title
    property var rows: []
    // The row focused first.
    property int focusRow: 0

    spacing: 12

    Text {
        width: root.width
        text: root.heading
        textFormat: Text.PlainText
        font: Theme.serif(48)
        color: Theme.text
    }
    Text {
        width: root.width
        elide: Text.ElideRight
        text: root.title
        textFormat: Text.PlainText
        font: Theme.mono(22)
        color: Theme.textSecondary
    }
    Item { width: 1; height: 8 }
    Column {
        width: root.width
        spacing: 6
        Repeater {
            id: list
            model: root.rows
            delegate: TrackItem {
                required property var modelData
                required property int index
                objectName: "track-" + index
                width: root.width
                label: modelData.label
                checked: modelData.checked
                onTriggered: if (root.dialog) root.dialog.close(index)
            }
        }
    }

    Component.onCompleted: Qt.callLater(() => {
        const row = list.itemAt(root.focusRow) || list.itemAt(0)
        if (row) row.forceActiveFocus()
    })
}
