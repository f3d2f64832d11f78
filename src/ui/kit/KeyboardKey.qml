import QtQuick
import Quno.Kit

// One key of the on-screen keyboard: a label or an icon on a box that is
// off-white when focused, yellow for OK, tinted with a yellow edge while on.
Focusable {
    id: key

    // {pos, label, icon, spoken, span, on, primary}
    property var def: ({})
    readonly property int span: def.span || 1
    readonly property bool on: def.on === true
    readonly property bool primary: def.primary === true
    readonly property color ink: highlighted || primary ? Theme.background : Theme.text

    objectName: def.pos || ""
    width: 96 * span + 10 * (span - 1)
    height: 76
    revealOnFocus: false
    Accessible.role: Accessible.Button
    Accessible.name: def.spoken || ""

    BoxShadow {
        anchors.fill: face
        kind: BoxShadow.Focus
        radius: face.radius
        opacity: key.highlighted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 90 } }
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 14
        color: key.highlighted ? Theme.text : key.primary ? Theme.accent : key.on ? Qt.rgba(1, 0.878, 0, 0.25) : Theme.w(0.1)
        border.width: key.on ? 3 : 0
        border.color: Theme.accent
        Behavior on color { ColorAnimation { duration: 90 } }

        VytIcon {
            anchors.centerIn: parent
            visible: (key.def.icon || "") !== ""
            name: key.def.icon || ""
            size: 30
            color: key.ink
        }
        Text {
            anchors.centerIn: parent
            visible: (key.def.icon || "") === ""
            text: key.def.label || ""
            textFormat: Text.PlainText
            font: Theme.t(28, {w: 700})
            color: key.ink
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.0
        }
    }
}
