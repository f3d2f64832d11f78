import QtQuick
import Quno.Kit
import Quno.Shell

// Phone portrait: the sheet of all sections, rising from the bottom; picking
// a row closes it with that section.
Item {
    id: sheet
    property int current: -1
    signal picked(int section)

    function open() {
        Dialogs.bottomSheet(rows, {current: sheet.current}, "sections").then(function (r) {
            if (r !== null && r !== undefined)
                sheet.picked(r)
        })
    }

    Component {
        id: rows
        // The sheet's frame scrolls it when the screen is shorter.
        Column {
            id: list
            property DialogHandle dialog
            property int current: -1
            Repeater {
                model: Sections.items
                delegate: Focusable {
                    id: rowItem
                    required property var modelData
                    readonly property bool isCurrent: modelData.section === list.current
                    objectName: "sheet-" + modelData.name
                    width: list.width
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
