import QtQuick
import Quno.Kit

// A panel's paragraph, with a gap above it.
Item {
    id: root
    property alias text: label.text
    property real gap: 20
    width: parent ? parent.width : label.implicitWidth
    implicitHeight: gap + label.height

    Text {
        id: label
        y: root.gap
        width: root.width
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(24)
        color: Theme.textSecondary
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.5
    }
}
