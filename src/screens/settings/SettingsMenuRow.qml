import QtQuick
import Quno.Kit

// One row of the settings menu: icon, title, subtitle and value. Focused it
// is yellow; selected but not focused, a faint fill and a yellow icon.
Focusable {
    id: root

    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property string value: ""
    property bool selected: false
    readonly property bool phone: PhonePortrait.active
    readonly property color ink: highlighted ? Theme.background : Theme.text

    implicitHeight: Math.max(88, content.implicitHeight + 28)

    BoxShadow {
        anchors.fill: fill
        kind: BoxShadow.Focus
        radius: fill.radius
        visible: root.highlighted
    }
    Rectangle {
        id: fill
        anchors.fill: parent
        radius: 18
        color: root.highlighted ? Theme.accent : root.selected ? Theme.w(0.08) : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Row {
        id: content
        x: 24
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 48
        spacing: 20
        VytIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: root.phone ? 24 : 32
            filled: root.selected
            color: root.highlighted ? Theme.background : root.selected ? Theme.accent : Theme.w(0.6)
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (root.phone ? 24 : 32) - 20 - (valueText.visible ? valueText.width + 20 : 0)
            spacing: 4
            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                wrapMode: root.phone ? Text.WordWrap : Text.NoWrap
                maximumLineCount: root.phone ? 2 : 1
                font: Theme.t(root.phone ? 17 : 25, {w: 700})
                color: root.highlighted ? Theme.background : root.selected ? Theme.text : Theme.w(0.75)
            }
            Text {
                width: parent.width
                visible: root.subtitle !== ""
                text: root.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                wrapMode: root.phone ? Text.WordWrap : Text.NoWrap
                maximumLineCount: root.phone ? 2 : 1
                font: Theme.t(root.phone ? 13 : 20)
                color: root.highlighted ? Theme.background : Theme.textMuted
            }
            Text {
                visible: root.phone && root.value !== ""
                text: root.value
                textFormat: Text.PlainText
                font: Theme.t(13, {w: 700})
                color: root.highlighted ? Theme.background : Theme.accent
            }
        }
        Text {
            id: valueText
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.phone && root.value !== ""
            text: root.value
            textFormat: Text.PlainText
            font: Theme.mono(20)
            color: root.highlighted ? Theme.background : Theme.textSecondary
        }
    }
}
