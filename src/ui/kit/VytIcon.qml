import QtQuick
import Quno.Kit

// A named icon of the kit's table: the filled or the outlined glyph at `size`.
// A name that is not in the table takes up its square and draws nothing.
Item {
    id: root

    property string name: ""
    property real size: 24
    // Unset: the off-white of text.
    property color color: Theme.text
    property bool filled: false

    implicitWidth: size
    implicitHeight: size

    Text {
        objectName: "glyph"
        anchors.centerIn: parent
        visible: text !== ""
        text: Icons.glyph(root.name, root.filled)
        textFormat: Text.PlainText
        font.family: Icons.family(root.name, root.filled)
        font.pixelSize: Math.max(1, Math.round(root.size))
        color: root.color
        renderType: Text.QtRendering
    }
}
