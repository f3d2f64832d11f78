import QtQuick
import Quno.Kit

// One row of the tracks sheet: a radio mark and the label.
Focusable {
    id: item
    property string label
    property bool checked: false
    signal triggered()

    height: 84
    margin: 72
    revealOnFocus: true
    onActivated: item.triggered()

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: item.highlighted ? Theme.accent : Theme.w(0.06)
    }
    Rectangle {
        id: mark
        x: 24
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        radius: 14
        color: "transparent"
        border.width: 3
        border.color: item.highlighted ? Theme.background : (item.checked ? Theme.accent : Theme.radioIdle)
        Rectangle {
            anchors.centerIn: parent
            width: 14
            height: 14
            radius: 7
            visible: item.checked
            color: item.highlighted ? Theme.background : Theme.accent
        }
    }
    Text {
        anchors.left: mark.right
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        text: item.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.t(28, {w: 600})
        color: item.highlighted ? Theme.background : Theme.text
    }
}
