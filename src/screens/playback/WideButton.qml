import QtQuick
import Quno.Kit

// A wide button of the player's dialogs: icon and label.
Focusable {
    id: button
    property string label
    property string icon
    signal triggered()

    readonly property bool phone: PhonePortrait.active
    // A narrow button wraps its label: up to two lines, four on a phone in portrait.
    height: Math.max(phone ? 56 : 80, labelText.height + 24)
    implicitWidth: glyph.implicitWidth + row.spacing + labelText.implicitWidth + 2 * row.x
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
        x: button.phone ? 20 : 32
        spacing: button.phone ? 12 : 16
        Glyph {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            font: Theme.t(button.phone ? 22 : 28, {w: 700})
            color: button.highlighted ? Theme.background : Theme.text
        }
        Text {
            id: labelText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.width - 2 * row.x - glyph.implicitWidth - row.spacing)
            text: button.label
            textFormat: Text.PlainText
            font: Theme.t(button.phone ? 18 : 28, {w: 600})
            maximumLineCount: button.phone ? 4 : 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            color: button.highlighted ? Theme.background : Theme.text
        }
    }
}
