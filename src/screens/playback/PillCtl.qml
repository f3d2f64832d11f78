import QtQuick
import Quno.Kit

// A pill of the player's controls: icon and label.
Focusable {
    id: pill
    property string icon
    property string label
    readonly property bool phone: PhonePortrait.active
    property real inner: phone ? 18 : 28
    signal triggered()

    height: phone ? 48 : 64
    width: row.implicitWidth + 2 * inner
    margin: 72
    onActivated: pill.triggered()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: pill.highlighted ? Theme.accent : Theme.w(0.14)
        border.width: pill.highlighted ? 0 : 1.5
        border.color: Theme.w(0.2)
        FocusRing { shown: pill.highlighted; tileRadius: parent.radius }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Glyph {
            name: pill.icon
            font: Theme.t(pill.phone ? 18 : 24, {w: 700})
            color: pill.highlighted ? Theme.background : Theme.text
        }
        Text {
            text: pill.label
            textFormat: Text.PlainText
            font: Theme.t(pill.phone ? 18 : 24, {w: 600})
            color: pill.highlighted ? Theme.background : Theme.text
        }
    }
}
