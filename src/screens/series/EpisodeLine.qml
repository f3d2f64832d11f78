import QtQuick
import Quno.Kit

// One episode in phone portrait: a thumbnail beside the title, number and plot.
Focusable {
    id: line
    property int number: 0
    property string badge: ""
    property string title: ""
    property string meta: ""
    property string plot: ""
    property string image: ""
    property real progress: -1
    property bool watched: false
    margin: 72
    alignment: 0.3
    implicitHeight: Math.max(72, texts.height)

    Item {
        id: thumb
        width: 128
        height: 72
        NetImage {
            anchors.fill: parent
            url: line.image
            fallback: String(line.number)
            fit: "cover"
            cacheWidth: 256
            fontSize: 20
            background: Theme.placeholder
            radius: 8
        }
        V2Bar {
            visible: line.progress >= 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 3
            value: Math.max(0, line.progress)
        }
        VytIcon {
            visible: line.watched
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 4
            name: "check"
            size: 16
            color: Theme.accent
        }
    }
    Column {
        id: texts
        x: thumb.width + 12
        width: line.width - x
        spacing: 2
        Text {
            width: parent.width
            text: line.title
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.t(15, {w: 700})
            color: line.focused ? Theme.accent : Theme.text
        }
        Text {
            width: parent.width
            text: line.badge + (line.meta !== "" ? " · " + line.meta : "")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            font: Theme.t(12)
            color: Theme.textSecondary
        }
        Text {
            visible: line.plot !== ""
            width: parent.width
            text: line.plot
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.t(12)
            color: Theme.textMuted
        }
    }
}
