import QtQuick
import Quno.Kit
import Quno.Shell

// Phone portrait: the sheet of all sections; picking a row closes it with
// that section.
Item {
    id: sheet
    property int current: -1
    signal picked(int section)

    function open() {
        Dialogs.sheet(rows, {current: sheet.current}, "sections").then(function (r) {
            if (r !== null && r !== undefined)
                sheet.picked(r)
        })
    }

    Component {
        id: rows
        Flickable {
            id: list
            property DialogHandle dialog
            property int current: -1
            width: parent ? parent.width : 400
            height: Math.min(column.height, 560)
            contentHeight: column.height
            clip: true
            Column {
                id: column
                width: list.width
                Repeater {
                    model: Sections.items
                    delegate: Focusable {
                        id: rowItem
                        required property var modelData
                        readonly property bool isCurrent: modelData.section === list.current
                        width: column.width
                        height: 56
                        onActivated: list.dialog.close(modelData.section)
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 20
                            spacing: 16
                            VytIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: rowItem.modelData.icon
                                size: 26
                                color: rowItem.isCurrent ? Theme.accent : Theme.text
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: rowItem.modelData.label
                                textFormat: Text.PlainText
                                color: rowItem.isCurrent ? Theme.accent : Theme.text
                                font: Theme.t(17, {w: 600})
                            }
                        }
                    }
                }
            }
        }
    }
}
