import QtQuick
import Quno.Kit

// One episode on a television or landscape screen: the picture with its
// number, progress and watched badge, then the title, meta text and plot.
Focusable {
    id: card
    property int number: 0
    property string badge: ""
    property string title: ""
    property string meta: ""
    property string plot: ""
    property string image: ""
    property real progress: -1
    property bool watched: false

    readonly property bool phone: PhonePortrait.active
    readonly property real artW: phone ? Math.max(0, (Window.window ? Window.window.width : 400) - 32) : 400
    margin: 180
    alignLeading: false
    implicitWidth: artW
    implicitHeight: column.height

    Column {
        id: column
        width: card.width

        V2Art {
            width: card.artW
            height: card.phone ? card.artW * 9 / 16 : 225
            focused: card.highlighted
            radius: 20

            NetImage {
                anchors.fill: parent
                url: card.image
                fallback: String(card.number)
                fit: "cover"
                cacheWidth: 480
                fontSize: 40
                background: Theme.placeholder
                radius: 20
            }
            Rectangle {
                x: 14; y: 14
                width: badgeText.implicitWidth + 20
                height: 32
                radius: 16
                color: Theme.b(0.72)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: card.badge
                    textFormat: Text.PlainText
                    font: Theme.mono(18, {w: 600})
                    color: Theme.text
                }
            }
            WatchedBadge {
                visible: card.watched
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 14
            }
            V2Bar {
                objectName: "episode-progress"
                visible: card.progress >= 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 14
                height: 5
                value: Math.max(0, card.progress)
            }
        }
        Item { width: 1; height: 18 }
        Item {
            width: card.width
            height: card.phone ? titleText.height + metaText.height : Math.max(titleText.height, metaText.height)
            Text {
                id: titleText
                width: card.phone ? card.width : card.width - (metaText.visible ? Math.min(250, metaText.implicitWidth) + 12 : 0)
                text: card.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                wrapMode: card.phone ? Text.WordWrap : Text.NoWrap
                maximumLineCount: card.phone ? 2 : 1
                font: Theme.t(card.phone ? 17 : 24, {w: 700})
                color: card.highlighted ? Theme.accent : Theme.text
            }
            Text {
                id: metaText
                visible: card.meta !== ""
                anchors.right: card.phone ? undefined : parent.right
                anchors.baseline: card.phone ? undefined : titleText.baseline
                y: card.phone ? titleText.height : 0
                width: Math.min(250, implicitWidth)
                text: card.meta
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.mono(card.phone ? 13 : 20)
                color: Theme.textSecondary
            }
        }
        Item { visible: card.plot !== ""; width: 1; height: 10 }
        Text {
            visible: card.plot !== ""
            width: card.width
            text: card.plot
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.t(card.phone ? 14 : 20)
            color: Theme.textMuted
        }
    }
}
