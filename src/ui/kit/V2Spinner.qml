import QtQuick
import Quno.Kit

// An endless spinner: a quarter arc over a faint circle, one turn per 900 ms.
// The picture is painted once; only its rotation changes.
Item {
    id: root

    property real size: 32
    property real stroke: 4
    property color color: Theme.accent

    implicitWidth: size
    implicitHeight: size

    SpinnerArc {
        id: arc
        anchors.fill: parent
        stroke: root.stroke
        color: root.color

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
