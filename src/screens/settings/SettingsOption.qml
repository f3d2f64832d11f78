import QtQuick
import Quno.Kit

// A choice among several, on a card: the radio mark, the label and, when
// chosen, a check.
Focusable {
    id: root

    property string label: ""
    property bool selected: false
    property real rowHeight: 88

    implicitHeight: rowHeight

    SettingsCard {
        anchors.fill: parent
        focused: root.highlighted
    }
    V2Radio {
        id: radio
        x: 28
        anchors.verticalCenter: parent.verticalCenter
        selected: root.selected
        focused: root.highlighted
    }
    Text {
        anchors.left: radio.right
        anchors.leftMargin: 20
        anchors.right: check.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.t(26, {w: 700})
        color: root.highlighted ? Theme.background : Theme.text
    }
    VytIcon {
        id: check
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        visible: root.selected
        name: "check"
        size: 30
        color: root.highlighted ? Theme.background : Theme.accent
    }
}
