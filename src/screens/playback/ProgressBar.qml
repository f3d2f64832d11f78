import QtQuick
import Quno.Kit

// The player's progress bar: arrows step by 10 s while it has the focus; a tap
// or a drag scrubs.
Focusable {
    id: bar
    property real fraction: 0
    signal nudge(int seconds)
    signal scrub(real fraction)
    signal scrubEnd()

    height: 36
    margin: 72
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Left) { bar.nudge(-10); event.accepted = true }
        else if (event.key === Qt.Key_Right) { bar.nudge(10); event.accepted = true }
    }

    function fractionAt(x) { return width > 0 ? Math.max(0, Math.min(1, x / width)) : 0 }

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: bar.highlighted ? 10 : 6
        radius: height / 2
        color: Theme.w(0.25)
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, bar.fraction))
            height: parent.height
            radius: parent.radius
            color: Theme.accent
        }
    }
    Rectangle {
        readonly property real side: bar.highlighted ? 36 : 28
        width: side
        height: side
        radius: side / 2
        color: Theme.accent
        x: track.width * Math.max(0, Math.min(1, bar.fraction)) - side / 2
        anchors.verticalCenter: parent.verticalCenter
        FocusRing { shown: bar.highlighted; tileRadius: parent.radius }
    }
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => bar.scrub(bar.fractionAt(mouse.x))
        onPositionChanged: (mouse) => { if (pressed) bar.scrub(bar.fractionAt(mouse.x)) }
        onReleased: bar.scrubEnd()
    }
}
