import QtQuick
import Quno.Kit

// A sports channel of the playlist: its category, logo, name and number, and
// what is on it now with the time left.
Focusable {
    id: tile
    required property string key
    required property var card
    readonly property var ch: tile.card
    readonly property bool phone: PhonePortrait.active

    signal channelSelected(string key)

    objectName: key
    width: phone ? Window.width - 32 : 400
    height: 210
    scale: highlighted ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 160 } }
    onActivated: tile.channelSelected(ch.key)

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: Theme.w(0.06)
        border.width: 1.5
        border.color: Theme.w(0.08)
        FocusRing { anchors.fill: parent; shown: tile.highlighted; tileRadius: 24 }

        Column {
            x: 24
            y: 20
            width: parent.width - 48
            spacing: 12
            Row {
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 260)
                    text: tile.ch.category || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.t(16, {w: 700})
                    color: Theme.textSecondary
                }
                V2Badge { kind: BadgeKind.Live; text: Tr.live_badge }
            }
            Row {
                width: parent.width
                spacing: 14
                NetImage {
                    width: 48; height: 48; radius: 24
                    url: tile.ch.icon || ""
                    fallback: tile.ch.initials || ""
                    fit: "contain"
                    fontSize: 16
                    background: Theme.w(0.08)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 48 - 14 - (num.visible ? num.width + 14 : 0)
                    text: tile.ch.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.t(24, {w: 700})
                    color: Theme.text
                }
                Text {
                    id: num
                    anchors.verticalCenter: parent.verticalCenter
                    visible: (tile.ch.num || "") !== ""
                    text: tile.ch.num || ""
                    textFormat: Text.PlainText
                    font: Theme.mono(20)
                    color: "#FFE000"
                }
            }
            Text {
                width: parent.width
                text: tile.ch.now || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.t(20)
                color: Theme.textSecondary
            }
            Row {
                width: parent.width
                spacing: 12
                V2Bar {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (left.visible ? left.width + 12 : 0)
                    height: 4
                    value: tile.ch.progress || 0
                }
                Text {
                    id: left
                    visible: tile.ch.hasNow === true
                    text: tile.ch.left || ""
                    textFormat: Text.PlainText
                    font: Theme.mono(16)
                    color: Theme.w(0.5)
                }
            }
        }
    }
}
