import QtQuick
import Quno.Kit

// The tracks sheet against the right edge; answers the chosen row, or -1.
FocusScope {
    id: sheetView
    required property var sheet
    signal answered(int row)
    focus: true

    Rectangle {
        anchors.fill: parent
        color: Theme.b(0.6)
        MouseArea { anchors.fill: parent; onClicked: sheetView.answered(-1) }
    }
    Rectangle {
        anchors.right: parent.right
        width: 660
        height: parent.height
        color: "#141414"
        MouseArea { anchors.fill: parent }
        Column {
            x: 64
            y: 80
            width: parent.width - 128
            spacing: 12
            Text {
                text: sheetView.sheet.heading
                textFormat: Text.PlainText
                font: Theme.serif(48)
                color: Theme.text
            }
            Text {
                width: parent.width
                elide: Text.ElideRight
                text: sheetView.sheet.title
                textFormat: Text.PlainText
                font: Theme.mono(22)
                color: Theme.textSecondary
            }
            ListView {
                id: rows
                width: parent.width
                height: sheetView.height - 80 - 64 - 120
                spacing: 6
                clip: true
                keyNavigationEnabled: false
                model: sheetView.sheet.rows
                delegate: TrackItem {
                    required property var modelData
                    required property int index
                    width: rows.width
                    label: modelData.label
                    checked: modelData.checked
                    onTriggered: sheetView.answered(index)
                    Keys.onUpPressed: (event) => { if (index > 0) { rows.itemAtIndex(index - 1).forceActiveFocus(); event.accepted = true } }
                    Keys.onDownPressed: (event) => { if (index + 1 < rows.count) { rows.itemAtIndex(index + 1).forceActiveFocus(); event.accepted = true } }
                }
                Component.onCompleted: Qt.callLater(() => {
                    rows.positionViewAtIndex(sheetView.sheet.focus, ListView.Contain)
                    const item = rows.itemAtIndex(sheetView.sheet.focus)
                    if (item) item.forceActiveFocus()
                })
            }
        }
    }
}
