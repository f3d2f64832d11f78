import QtQuick
import Quno.Kit

// A progress bar: the yellow share `value` (clamped to 0..1) over the track.
Item {
    id: root

    property real value: 0
    // The track; off-white at 0.2 unless given.
    property color color: Theme.w(0.2)

    implicitWidth: 200
    implicitHeight: 6

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.color
    }
    Rectangle {
        objectName: "fill"
        readonly property real share: Math.max(0, Math.min(1, isNaN(root.value) ? 0 : root.value))
        width: parent.width * share
        height: parent.height
        radius: height / 2
        visible: share > 0
        color: Theme.accent
    }
}
