import QtQuick
import Quno.Kit

// The mark of a single-choice row; `focused` when the row around it is
// highlighted (and yellow), so the mark turns dark.
Item {
    id: root

    property bool selected: false
    property bool focused: false

    implicitWidth: 30
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: root.focused ? Theme.background : root.selected ? Theme.accent : Theme.radioIdle
    }
    Rectangle {
        anchors.centerIn: parent
        visible: root.selected
        width: 14
        height: 14
        radius: 7
        color: root.focused ? Theme.background : Theme.accent
    }
}
