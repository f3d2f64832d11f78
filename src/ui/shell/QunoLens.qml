import QtQuick
import Quno.Kit
import Quno.Shell

// A round picture with a halo, a ring of text turning once every 80 s and a
// dot orbiting every 24 s: the ornament of the home, grid, boot and entry
// screens. `inner` replaces the picture inside the disc.
Item {
    id: lens
    property string url: ""
    property string fallback: ""
    property string orbitText: ""
    property real size: 470
    property Component inner: null
    readonly property real b: size / 470
    readonly property bool moving: HeroText.ambient

    width: size
    height: size

    // The halo.
    Rectangle {
        anchors.centerIn: parent
        width: lens.size + 280 * lens.b
        height: width
        radius: width / 2
        gradient: null
        color: "transparent"
        Canvas {
            anchors.fill: parent
            onPaint: {
                const ctx = getContext("2d")
                const r = width / 2
                const g = ctx.createRadialGradient(r, r, 0, r, r, r)
                g.addColorStop(0.34, Qt.rgba(8 / 255, 8 / 255, 8 / 255, 0.92))
                g.addColorStop(0.52, Qt.rgba(8 / 255, 8 / 255, 8 / 255, 0.6))
                g.addColorStop(0.72, Qt.rgba(8 / 255, 8 / 255, 8 / 255, 0))
                ctx.fillStyle = g
                ctx.fillRect(0, 0, width, height)
            }
        }
    }

    // The disc.
    Rectangle {
        id: disc
        anchors.fill: parent
        anchors.margins: 41 * lens.b
        radius: width / 2
        color: Theme.recessed
        border.width: 1.5
        border.color: Qt.rgba(1, 224 / 255, 0, 0.7)
        clip: true

        Loader {
            anchors.fill: parent
            anchors.margins: 1.5
            sourceComponent: lens.inner ? lens.inner : picture
        }
        Component {
            id: picture
            NetImage {
                url: lens.url
                fallback: lens.fallback
                cacheWidth: 780
                fontSize: 90 * lens.b
                radius: width / 2
                background: Theme.placeholder
                visible: lens.url !== "" || lens.fallback !== ""
            }
        }
        // Highlight and vignette.
        Canvas {
            anchors.fill: parent
            onPaint: {
                const ctx = getContext("2d")
                const w = width
                // Only the disc: an item's clip is its square.
                ctx.beginPath()
                ctx.arc(w / 2, w / 2, w / 2, 0, 2 * Math.PI)
                ctx.clip()
                const hx = w * (0.5 - 0.3 * 0.5), hy = w * (0.5 - 0.4 * 0.5)
                const hl = ctx.createRadialGradient(hx, hy, 0, hx, hy, w * 0.8 / 2)
                hl.addColorStop(0, Qt.rgba(1, 1, 1, 0.18))
                hl.addColorStop(0.5, Qt.rgba(1, 1, 1, 0))
                ctx.fillStyle = hl
                ctx.fillRect(0, 0, w, w)
                const v = ctx.createRadialGradient(w / 2, w / 2, 0, w / 2, w / 2, w / 2)
                v.addColorStop(0.6, Qt.rgba(0, 0, 0, 0))
                v.addColorStop(1.0, Qt.rgba(0, 0, 0, 0.55))
                ctx.fillStyle = v
                ctx.fillRect(0, 0, w, w)
            }
        }
    }

    // The ring of text: painted once, only turned.
    OrbitText {
        id: ring
        objectName: "lens-ring"
        anchors.fill: parent
        text: lens.orbitText
        size: lens.size
        layer.enabled: true
        Accessible.ignored: true
        property real t: 0
        rotation: (1 - t) * 360
        // Paused rather than stopped: it stands where it is and goes on from there.
        NumberAnimation on t {
            from: 0; to: 1
            duration: 80000
            loops: Animation.Infinite
            running: true
            paused: !lens.moving
        }
    }

    // The orbiting dot.
    Item {
        id: dotPath
        objectName: "lens-dot"
        anchors.fill: parent
        property real t: 0.12
        readonly property real theta: 2 * Math.PI * t - Math.PI / 2
        readonly property real orbit: 137 / 340 * lens.size
        readonly property real r: 12.5 / 470 * lens.size
        Rectangle {
            width: 2 * dotPath.r
            height: width
            radius: width / 2
            color: Theme.accent
            x: dotPath.width / 2 + Math.cos(dotPath.theta) * dotPath.orbit - dotPath.r
            y: dotPath.height / 2 + Math.sin(dotPath.theta) * dotPath.orbit - dotPath.r
        }
        NumberAnimation on t {
            from: 0.12; to: 1.12
            duration: 24000
            loops: Animation.Infinite
            running: true
            paused: !lens.moving
        }
    }
}
