import QtQuick
import Quno.Kit

// The card under options and toggles: yellow with a shadow when focused.
Item {
    id: root
    property bool focused: false

    BoxShadow {
        anchors.fill: parent
        kind: BoxShadow.Focus
        radius: 18
        visible: root.focused
    }
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: root.focused ? Theme.accent : Theme.raised
        border.width: root.focused ? 0 : 1.5
        border.color: Theme.w(0.08)
    }
}
