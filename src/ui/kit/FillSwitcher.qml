import QtQuick
import Quno.Kit

// A cross-fading holder of one child: set `component` (with a new `key` when
// the same component should fade to new content) and the new child fades in
// over `duration` above the old one, which fades out. Every layer fills the box.
Item {
    id: root

    property Component component: null
    property var key: null
    property int duration: 220

    property Item current: null

    function swap() {
        const old = current
        current = component ? component.createObject(root, {opacity: 0}) : null
        if (current) {
            current.anchors.fill = root
            fadeIn.createObject(root, {target: current}).start()
        }
        if (old) fadeOut.createObject(root, {target: old}).start()
    }

    // Both may change together: swap once.
    onComponentChanged: Qt.callLater(root.swap)
    onKeyChanged: Qt.callLater(root.swap)

    Component {
        id: fadeIn
        NumberAnimation {
            property: "opacity"
            to: 1
            duration: root.duration
            onFinished: destroy()
        }
    }
    Component {
        id: fadeOut
        NumberAnimation {
            id: out
            property: "opacity"
            to: 0
            duration: root.duration
            onFinished: {
                if (out.target) out.target.destroy()
                destroy()
            }
        }
    }
}
