import QtQuick
import Quno.Kit

// The focus ring: an unblurred 4-pixel band of the accent colour around a
// highlighted tile. Place it as a child of the tile and bind `shown`.
Rectangle {
    property bool shown: false
    property real tileRadius: 0
    anchors.fill: parent
    anchors.margins: -4
    radius: tileRadius > 0 ? tileRadius + 4 : 0
    color: "transparent"
    border.width: 4
    border.color: Theme.accent
    visible: shown
}
