import QtQuick
import Quno.Kit

// A wide button of the player's dialogs: icon and label.
Focusable {
    id: button
    property string label
    property string icon
    signal triggered()

    height: 80
    implicitWidth: row.implicitWidth + 64
    margin: 72
    onActivated: button.triggered()

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: button.highlighted ? Theme.accent : Theme.w(0.08)
        border.width: button.highlighted ? 0 : 1.5
        border.color: Theme.w(0.14)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 32
        spacing: 16
        Glyph {
            name: button.icon
            font: Theme.t(28, {w: 700})
            color: button.highlighted ? Theme.background : Theme.text
        }
        Text {
            text: button.label
            textFormat: Text.PlainText
            font: Theme.t(28, {w: 600})
            maximumLineCount: 2
            wrapMode: Text.Wrap
            color: button.highlighted ? Theme.background : Theme.text
        }
    }
}
