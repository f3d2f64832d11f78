import QtQuick
import Quno.Kit
import Quno.Screens.Playback

// The phone's touch layer over the whole video: it feeds the gesture state and
// draws the seek bubble and the level bar; touches still reach what lies under it.
Item {
    id: root

    readonly property PhoneGestureState state: gestureState
    // Where the drags read and set the brightness and the volume.
    property alias levels: gestureState.levels
    property alias seekStep: gestureState.seekStep
    property point lastPoint: Qt.point(0, 0)

    // A single tap (told once the double-tap window has passed), a double
    // tap's seek in seconds, and a pinch (true outwards).
    signal tapped()
    signal seek(int seconds)
    signal pinched(bool outwards)

    PhoneGestureState {
        id: gestureState
        areaWidth: root.width
        areaHeight: root.height
        onTapped: root.tapped()
        onSeekRequested: (seconds) => root.seek(seconds)
        onPinched: (outwards) => root.pinched(outwards)
    }

    // Every tap goes to the state, which pairs them; the handler's own tap
    // count would make every tap after the first a double tap.
    TapHandler {
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onTapped: (eventPoint) => gestureState.tapAt(eventPoint.position.x, eventPoint.position.y)
    }
    DragHandler {
        target: null
        maximumPointCount: 1
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        // The finger's own movement between updates, from where it went down.
        onActiveChanged: {
            if (active) {
                gestureState.gestureStart(1, centroid.pressPosition.x)
                root.lastPoint = centroid.pressPosition
                root.follow(centroid.position)
            } else {
                gestureState.gestureEnd()
            }
        }
        onCentroidChanged: if (active) root.follow(centroid.position)
    }
    function follow(at) {
        const dx = at.x - root.lastPoint.x, dy = at.y - root.lastPoint.y
        root.lastPoint = at
        if (dx !== 0 || dy !== 0) gestureState.gestureUpdate(1, 1, dx, dy)
    }
    PinchHandler {
        target: null
        minimumPointCount: 2
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: active ? gestureState.gestureStart(2, centroid.position.x) : gestureState.gestureEnd()
        onScaleChanged: if (active) gestureState.gestureUpdate(2, scale, 0, 0)
    }

    // The seek bubble, 60 % of the way from the centre to its side.
    Rectangle {
        visible: gestureState.bubbleSide !== 0
        // Kept inside a narrow area.
        x: Math.max(16, Math.min(root.width - width - 16,
                                 root.width / 2 + gestureState.bubbleSide * root.width * 0.3 - width / 2))
        y: (root.height - height) / 2
        width: bubbleRow.implicitWidth + 56
        height: bubbleRow.implicitHeight + 36
        radius: 40
        color: Theme.k(0.6)
        Row {
            id: bubbleRow
            anchors.centerIn: parent
            spacing: 12
            VytIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: gestureState.bubbleSide > 0 ? "fwd10" : "back10"
                size: 34
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: gestureState.bubbleText
                textFormat: Text.PlainText
                font: Theme.t(30, {w: 700})
                color: Theme.text
            }
        }
    }

    // The level bar, 55 % of the way from the centre to the top.
    Rectangle {
        id: levelBox
        visible: gestureState.levelShown
        // 400 wide with its padding, narrower where the area is.
        width: Math.min(400 + 48, root.width - 32)
        height: levelRow.implicitHeight + 32
        x: (root.width - width) / 2
        y: root.height / 2 - root.height * 0.275 - height / 2
        radius: 40
        color: Theme.k(0.6)
        Row {
            id: levelRow
            anchors.centerIn: parent
            spacing: 16
            VytIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: gestureState.levelIsVolume ? "audio" : "sun"
                size: 30
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: levelBox.width - 48 - 30 - 96 - 32
                height: 8
                radius: 4
                color: Theme.w(0.2)
                Rectangle {
                    width: parent.width * gestureState.shownLevel
                    height: parent.height
                    radius: 4
                    color: Theme.accent
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: 96
                horizontalAlignment: Text.AlignRight
                text: gestureState.levelText
                textFormat: Text.PlainText
                font: Theme.mono(22)
                color: Theme.text
            }
        }
    }
}
