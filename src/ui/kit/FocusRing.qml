import QtQuick
import Quno.Kit

// The focus ring: an unblurred 4-pixel band of the accent colour around a
// highlighted tile. Place it as a child of the tile and bind `shown`. The
// kit's off-white rings (primary button, selected pill) set `ringColor` and
// `spread`.
Rectangle {
    property bool shown: false
    property real tileRadius: 0
    property color ringColor: Theme.accent
    property real spread: 4
    anchors.fill: parent
    anchors.margins: -spread
    radius: tileRadius > 0 ? tileRadius + spread : 0
    color: "transparent"
    border.width: spread
    border.color: ringColor
    visible: shown
}
