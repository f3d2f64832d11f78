import QtQuick
import Quno.Kit

// The resolution choice: Auto, then one button per height; the current one is
// primary and takes the focus.
FocusScope {
    id: dialog
    visible: false
    property var rows: []
    property int current: 0
    property string title: ""
    signal chosen(int row)

    function open(d) {
        title = d.title
        rows = d.rows
        current = d.current
        visible = true
        Qt.callLater(function () {
            const b = buttons.itemAt(dialog.current)
            if (b) b.forceActiveFocus()
        })
    }
    function close(row) {
        visible = false
        chosen(row)
    }

    Rectangle { anchors.fill: parent; color: Theme.k(0.6) }
    MouseArea { anchors.fill: parent; onClicked: dialog.close(-1) }
    Rectangle {
        anchors.centerIn: parent
        width: 1040
        height: column.implicitHeight + 96
        radius: 28
        color: Theme.raised
        Column {
            id: column
            anchors.centerIn: parent
            spacing: 36
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.title
                textFormat: Text.PlainText
                font: Theme.t(44, { w: 700 })
                color: Theme.text
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                Repeater {
                    id: buttons
                    model: dialog.rows
                    V2Button {
                        required property var modelData
                        required property int index
                        label: modelData
                        primary: index === dialog.current
                        onPressed: dialog.close(index)
                    }
                }
            }
        }
    }
}
