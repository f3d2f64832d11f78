import QtQuick
import Quno.Kit
import Quno.Screens.Playback

// The phone's touch layer over the whole video: it feeds the gesture state and
// draws the seek bubble and the level bar; touches still reach what lies under it.
Item {
    id: root

    readonly property PhoneGestureState state: gestureState
    property int dragFingers: 0
    property point lastTranslation: Qt.point(0, 0)

    PhoneGestureState {
        id: gestureState
        areaWidth: root.width
        areaHeight: root.height
    }

    TapHandler {
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onPressedChanged: if (pressed) gestureState.touchDown(point.position.x, point.position.y)
        onTapped: (eventPoint) => {
            if (tapCount >= 2) gestureState.doubleTap()
            else gestureState.tap()
        }
    }
    DragHandler {
        target: null
        maximumPointCount: 1
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: {
            if (active) {
                root.lastTranslation = Qt.point(0, 0)
                gestureState.gestureStart(1, centroid.pressPosition.x)
            } else {
                gestureState.gestureEnd()
            }
        }
        onTranslationChanged: {
            if (!active) return
            gestureState.gestureUpdate(1, 1, translation.x - root.lastTranslation.x, translation.y - root.lastTranslation.y)
            root.lastTranslation = translation
        }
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
        x: root.width / 2 + gestureState.bubbleSide * root.width * 0.3 - width / 2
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
        visible: gestureState.levelShown
        width: 400 + 48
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
                width: 400 - 30 - 96 - 32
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
