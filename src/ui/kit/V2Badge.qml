import QtQuick
import Quno.Kit

// A small label in capitals. live: yellow with a dark dot; glass: over artwork
// and video, on a dark veil; outline: in the meta rows of detail pages.
Item {
    id: root

    property string text: ""
    property int kind: BadgeKind.Live

    readonly property bool phone: PhonePortrait.active
    readonly property bool live: kind === BadgeKind.Live
    readonly property real sidePadding: phone ? 8 : 14

    implicitWidth: row.implicitWidth + 2 * sidePadding
    implicitHeight: phone ? 24 : kind === BadgeKind.Outline ? 32 : 34

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.live ? Theme.accent : root.kind === BadgeKind.Glass ? Theme.b(0.72) : Theme.w(0.12)
        border.width: root.kind === BadgeKind.Outline ? 1.5 : 0
        border.color: Theme.w(0.4)
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: root.phone ? 5 : 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.live
            width: 10
            height: 10
            radius: 5
            color: Theme.background
        }
        Text {
            objectName: "badgeText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.text.toUpperCase()
            textFormat: Text.PlainText
            maximumLineCount: 1
            font: Theme.mono(root.phone ? 11 : 20, {w: 500, spacing: 0.1})
            color: root.live ? Theme.background : Theme.text
        }
    }
}
