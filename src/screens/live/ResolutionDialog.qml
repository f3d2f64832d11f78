import QtQuick
import Quno.Kit

// The resolution choice, shown in the kit's dialog frame: Auto, then one
// button per height; the current one is primary and takes the focus. Each
// closes the dialog with its row (0 is Auto); Back closes it with nothing.
Column {
    id: root

    property DialogHandle dialog
    property string title: ""
    property var rows: []
    property int current: 0

    spacing: 36

    Text {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: root.title
        textFormat: Text.PlainText
        font: Theme.t(44, { w: 700 })
        color: Theme.text
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16
        Repeater {
            model: root.rows
            V2Button {
                required property var modelData
                required property int index
                objectName: "resolution-" + index
                label: modelData
                primary: index === root.current
                autofocus: index === root.current
                onPressed: if (root.dialog) root.dialog.close(index)
            }
        }
    }
}
