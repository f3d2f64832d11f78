import QtQuick
import Quno.Kit

// A circular control of the player with its icon.
Focusable {
    id: ctl
    property string icon
    property bool primary: false
    signal triggered()

    readonly property bool phone: PhonePortrait.active
    readonly property real side: primary ? (phone ? 72 : 96) : (phone ? 56 : 72)
    width: side
    height: side
    margin: 72
    revealIfHidden: true
    onActivated: ctl.triggered()

    Rectangle {
        anchors.centerIn: parent
        width: ctl.side
        height: ctl.side
        radius: width / 2
        scale: ctl.highlighted ? 1.06 : 1
        Behavior on scale { NumberAnimation { duration: 140 } }
        color: ctl.highlighted ? Theme.accent : (ctl.primary ? Theme.text : Theme.w(0.14))
        border.width: ctl.highlighted || ctl.primary ? 0 : 1.5
        border.color: Theme.w(0.2)
        FocusRing { shown: ctl.highlighted; tileRadius: parent.radius }
        Glyph {
            anchors.centerIn: parent
            name: ctl.icon
            font: Theme.t((ctl.primary ? 40 : 30) * (ctl.phone ? 0.75 : 1), {w: 700})
            color: ctl.highlighted || ctl.primary ? Theme.background : Theme.text
        }
    }
}
