import QtQuick
import Quno.Kit

// The artwork frame: a recessed rounded box that, when focused, drops the
// artwork shadow, shows the focus ring and grows to 1.05.
// The layers go inside as children. Full-bleed layers round their own corners
// with the frame's `radius` (NetImage and Rectangle take it); the frame itself
// does not clip, which keeps posters free of offscreen passes.
Item {
    id: root

    property bool focused: false
    property real radius: 20
    // An opaque picture covers the frame's whole box: its recess is not drawn.
    property bool covered: false
    default property alias layers: content.data

    implicitWidth: 240
    implicitHeight: 360

    scale: focused ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    BoxShadow {
        anchors.fill: parent
        kind: BoxShadow.Art
        radius: root.radius
        opacity: root.focused ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    FocusRing {
        shown: root.focused
        tileRadius: root.radius
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.recessed
        visible: !root.covered
    }
    Item {
        id: content
        anchors.fill: parent
    }
}
