import QtQuick
import Quno.Kit

// A yes/no question: the title, the text and two buttons, cancel first,
// primary and focused; Back answers as cancel does.
Column {
    id: root

    property DialogHandle dialog
    property string title: ""
    property string text: ""
    property string confirmLabel: ""
    property string cancelLabel: ""
    property string confirmIcon: ""
    readonly property bool phone: PhonePortrait.active

    spacing: 0

    Text {
        width: root.width
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.serif(root.phone ? 36 : 64)
        color: Theme.text
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.0
    }
    Item { width: 1; height: 20; visible: root.text !== "" }
    Text {
        width: root.width
        visible: root.text !== ""
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(root.phone ? 16 : 26, {w: 500})
        color: Theme.textSecondary
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.45
    }
    Item { width: 1; height: 40 }
    Row {
        spacing: 20
        V2Button {
            objectName: "cancel"
            label: root.cancelLabel
            primary: true
            autofocus: true
            onPressed: if (root.dialog) root.dialog.close(false)
        }
        V2Button {
            objectName: "confirm"
            label: root.confirmLabel
            icon: root.confirmIcon
            onPressed: if (root.dialog) root.dialog.close(true)
        }
    }
}
