import QtQuick
import Quno.Kit

// The grid's order: one row per order, the current one marked and focused;
// choosing a row answers its name.
Column {
    id: root

    property DialogHandle dialog
    property string title: ""
    property var rows: []

    spacing: 4

    Text {
        width: root.width
        text: root.title
        textFormat: Text.PlainText
        font: Theme.serif(PhonePortrait.active ? 36 : 56)
        color: Theme.text
    }
    Item { width: 1; height: 24 }
    Repeater {
        model: root.rows
        V2Item {
            required property var modelData
            objectName: "sort-" + modelData.name
            width: root.width
            title: modelData.label
            selected: modelData.selected === true
            autofocus: modelData.selected === true
            onTap: if (root.dialog) root.dialog.close(modelData.name)
        }
    }
}
