import QtQuick
import Quno.Kit

// The PIN dialog: the lock and the title, the text, and the pad. It closes
// with the accepted PIN.
Column {
    id: root

    property DialogHandle dialog
    property string title: ""
    property string text: ""
    property PinCheck checker: null

    spacing: 0

    Row {
        spacing: 16
        VytIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "lock"
            size: 40
            color: Theme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - 56)
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Theme.serif(56)
            color: Theme.text
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.05
        }
    }
    Item { width: 1; height: 16 }
    Text {
        width: root.width
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(24, {w: 500})
        color: Theme.textSecondary
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.45
    }
    Item { width: 1; height: 36 }
    PinPad {
        width: root.width
        checker: root.checker
        onDone: (pin) => { if (root.dialog) root.dialog.close(pin) }
    }
}
