import QtQuick
import Quno.Kit

// A category row of the hidden-categories panels: a box, checked when the
// category is hidden, and its name.
Focusable {
    id: root

    property string label: ""
    property bool checked: false

    implicitHeight: 72

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: root.highlighted ? Theme.accent : "transparent"
    }
    Rectangle {
        id: box
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 8
        color: "transparent"
        border.width: 3
        border.color: root.highlighted ? Theme.background : root.checked ? Theme.accent : Theme.w(0.4)
        VytIcon {
            anchors.centerIn: parent
            visible: root.checked
            name: "check"
            size: 26
            color: root.highlighted ? Theme.background : Theme.accent
        }
    }
    Text {
        anchors.left: box.right
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.t(24, {w: 700})
        color: root.highlighted ? Theme.background : Theme.text
    }
}
