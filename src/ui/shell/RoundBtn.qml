import QtQuick
import Quno.Kit

// A round action button that widens into a pill with its label when focused.
// With `focusable` off it is a tap target only: the remote passes it by and it
// always shows its unfocused body.
Item {
    id: btn
    property string icon: ""
    property string label: ""
    property bool filled: false
    property bool focusable: true
    property real size: 62
    signal pressed()
    readonly property real a: PhonePortrait.active ? 48 : size
    readonly property bool highlighted: focusable && tile.highlighted
    readonly property bool open: highlighted && label !== ""

    height: a
    width: Math.max(a, row.width + (open ? 48 : 0))
    Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    Focusable {
        id: tile
        objectName: btn.objectName
        anchors.fill: parent
        visible: btn.focusable
        onActivated: btn.pressed()
    }
    MouseArea {
        anchors.fill: parent
        enabled: !btn.focusable
        cursorShape: Qt.PointingHandCursor
        onClicked: btn.pressed()
    }

    BoxShadow {
        anchors.fill: body
        kind: BoxShadow.Focus
        radius: body.radius
        visible: btn.highlighted
    }
    Rectangle {
        id: body
        anchors.fill: parent
        radius: btn.a / 2
        color: btn.highlighted ? Theme.text : Theme.w(0.1)
        border.width: btn.highlighted ? 0 : 1.5
        border.color: Theme.w(0.22)
        Behavior on color { ColorAnimation { duration: 160 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        VytIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: btn.icon
            size: 0.48 * btn.a
            filled: btn.filled
            color: btn.highlighted ? Theme.background : Theme.text
        }
        Text {
            visible: btn.open
            anchors.verticalCenter: parent.verticalCenter
            text: btn.label
            textFormat: Text.PlainText
            color: Theme.background
            font: Theme.t(22, {w: 700})
        }
    }
}
