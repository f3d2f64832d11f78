import QtQuick
import Quno.Kit

// The 16:9 tile of channels in search results: the logo (or the channel's
// initials) over the recessed frame, the name and an optional subtitle.
Focusable {
    id: root

    property string image: ""
    property string name: ""
    property string subtitle: ""

    signal select()

    alignment: 0
    revealIfHidden: false
    margin: 4
    alignLeading: false
    implicitWidth: 300
    implicitHeight: width * 9 / 16
    onActivated: root.select()

    V2Art {
        width: root.width
        height: root.width * 9 / 16
        focused: root.highlighted
        radius: 20

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Theme.recessed
        }
        NetImage {
            anchors.fill: parent
            anchors.leftMargin: 81
            anchors.rightMargin: 81
            anchors.topMargin: 24
            anchors.bottomMargin: 54
            url: root.image
            fallback: CardText.initials(root.name)
            fit: "contain"
            cacheWidth: 240
            fontSize: 27
            background: "transparent"
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            gradient: Gradient {
                GradientStop { position: 0.4; color: "#00000000" }
                GradientStop { position: 1; color: "#D9000000" }
            }
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 22

            Text {
                width: parent.width
                text: root.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.t(24, {w: 700})
                color: Theme.text
            }
            Text {
                width: parent.width
                visible: root.subtitle !== ""
                text: root.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.mono(20)
                color: Theme.w(0.75)
            }
        }
    }
}
