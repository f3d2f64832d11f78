import QtQuick
import Quno.Kit

// The 16:9 card of continue watching (the picture covering it) and of live
// channels (the logo on a dark area, with the live badge).
Item {
    id: card
    property var item: ({})
    property bool focused: false
    property bool channel: false
    readonly property bool phone: PhonePortrait.active
    readonly property bool hasProgress: typeof item.progress === "number"
    width: phone ? 272 : 400
    height: phone ? 164 : 225

    V2Art {
        anchors.fill: parent
        focused: card.focused
        radius: 20
        covered: !card.channel && picture.covering

        Rectangle {
            anchors.fill: parent
            radius: 20
            visible: card.channel
            color: Theme.recessed
        }
        NetImage {
            id: picture
            anchors.fill: parent
            anchors.leftMargin: card.channel ? parent.width * 0.25 : 0
            anchors.rightMargin: anchors.leftMargin
            anchors.topMargin: card.channel ? parent.height * 0.12 : 0
            anchors.bottomMargin: card.channel ? parent.height * 0.3 : 0
            url: card.item.art || ""
            fallback: CardText.initials(card.item.title || "")
            fit: card.channel ? "contain" : "cover"
            cacheWidth: card.channel ? 240 : 640
            fontSize: card.phone ? 20 : 27
            radius: card.channel ? 0 : 20
            background: card.channel ? "transparent" : Theme.placeholder
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            gradient: Gradient {
                GradientStop { position: 0.4; color: "#00000000" }
                GradientStop { position: 1; color: "#D9000000" }
            }
        }
        V2Badge {
            visible: card.channel
            x: 16
            y: 16
            text: Tr.live_badge
            kind: BadgeKind.Live
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: card.phone ? 14 : 22
            spacing: 4
            Text {
                width: parent.width
                text: card.item.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.t(card.phone ? 16 : 24, {w: 700})
                color: Theme.text
            }
            Text {
                width: parent.width
                visible: (card.item.subtitle || "") !== ""
                text: card.item.subtitle || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.mono(card.phone ? 13 : 20)
                color: Theme.w(0.75)
            }
            Item { width: 1; height: card.hasProgress ? 6 : 0 }
            V2Bar {
                visible: card.hasProgress
                width: parent.width
                height: 4
                value: card.hasProgress ? card.item.progress : 0
            }
        }
    }
}
