import QtQuick
import Quno.Kit

// One programme of the guide: its start, title and length, the live badge
// while it is on, the replay mark while it can be watched again.
Focusable {
    id: row

    required property int index
    required property string title
    required property string start
    required property string length
    required property bool live
    required property bool future
    required property bool replayable
    property bool phone: false

    signal rowFocused(int index)
    signal rowSelected(int index)

    objectName: "epg-row-" + index
    height: 92
    alignment: 0.5
    onFocusGained: row.rowFocused(row.index)
    onActivated: row.rowSelected(row.index)

    readonly property bool on: row.highlighted

    // Made only for the focused row: a shadow blurs a picture of the row's size.
    Loader {
        anchors.fill: body
        active: row.on
        sourceComponent: BoxShadow {
            kind: BoxShadow.Focus
            radius: 16
            opacity: 0
            NumberAnimation on opacity { to: 1; duration: 120 }
        }
    }

    Rectangle {
        id: body
        width: parent.width
        height: 88
        radius: 16
        color: row.on ? "#FFE000" : row.live ? Theme.w(0.08) : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }

        Row {
            x: row.phone ? 16 : 26
            width: parent.width - 2 * x
            height: parent.height
            spacing: row.phone ? 10 : 16

            Text {
                width: row.phone ? 72 : 108
                anchors.verticalCenter: parent.verticalCenter
                text: row.start
                textFormat: Text.PlainText
                font: Theme.mono(row.phone ? 16 : 22)
                color: row.on ? Theme.background : row.live ? "#FFE000" : Theme.w(0.55)
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - (badge.visible ? badge.width + 16 : 0) - (mark.visible ? mark.width + 16 : 0)
                spacing: 6
                Text {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.t(row.phone ? 20 : 25, {w: 700})
                    color: row.on ? Theme.background : row.future ? "#909090" : Theme.text
                }
                Text {
                    text: row.length
                    textFormat: Text.PlainText
                    font: Theme.mono(row.phone ? 15 : 20)
                    color: row.on ? "#3A3A3A" : Theme.w(0.5)
                }
            }
            V2Badge {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                visible: row.live && !row.phone
                kind: BadgeKind.Live
                text: Tr.live_badge
            }
            VytIcon {
                id: mark
                anchors.verticalCenter: parent.verticalCenter
                visible: row.replayable
                name: "replay"
                size: 30
                color: row.on ? Theme.background : "#B5B5B5"
            }
        }
    }
}
