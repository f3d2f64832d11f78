import QtQuick
import Quno.Kit

// An on/off row on a card: the label, the state's word and a switch.
Focusable {
    id: root

    property string label: ""
    property bool value: false

    implicitHeight: 76

    SettingsCard {
        anchors.fill: parent
        focused: root.highlighted
    }
    Text {
        x: 28
        anchors.right: stateText.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.t(24, {w: 700})
        color: root.highlighted ? Theme.background : Theme.text
    }
    Text {
        id: stateText
        anchors.right: track.left
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        text: root.value ? Tr.on : Tr.off
        textFormat: Text.PlainText
        font: Theme.t(22, {w: 700})
        color: root.highlighted ? Theme.textOnFill : root.value ? Theme.accent : Theme.textMuted
    }
    Rectangle {
        id: track
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        width: 64
        height: 36
        radius: 18
        color: root.value ? (root.highlighted ? Theme.background : Theme.accent) : Theme.w(0.18)
        Rectangle {
            width: 28
            height: 28
            radius: 14
            y: 4
            x: root.value ? parent.width - width - 4 : 4
            color: root.value && !root.highlighted ? Theme.background : Theme.text
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
}
