import QtQuick
import Quno.Kit

// A circular icon-only button. It never scrolls its list.
Focusable {
    id: root

    property string icon: ""
    property real size: 62

    signal pressed()

    alignment: 0.5
    revealOnFocus: false
    implicitWidth: size
    implicitHeight: size
    onActivated: root.pressed()

    BoxShadow {
        anchors.fill: disc
        kind: BoxShadow.Focus
        radius: disc.radius
        opacity: root.highlighted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: root.highlighted ? Theme.accent : Theme.w(0.1)
        Behavior on color { ColorAnimation { duration: 120 } }

        VytIcon {
            anchors.centerIn: parent
            name: root.icon
            size: root.size / 2
            color: root.highlighted ? Theme.background : Theme.text
        }
    }
}
