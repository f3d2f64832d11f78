import QtQuick
import Quno.Kit
import Quno.Shell

// A line of facts with an optional rating, dots between them; it wraps with
// 8 between its lines, each item centred across its line.
WrapLine {
    id: meta
    property string rating: ""
    property var facts: []
    readonly property real x0: PhonePortrait.active ? 14 : 22
    readonly property var shown: HeroText.facts(facts)
    spacing: 18
    runSpacing: 8

    Row {
        visible: meta.rating !== ""
        spacing: 6
        height: meta.x0 + 4
        VytIcon { name: "star"; filled: true; size: meta.x0 + 4; color: Theme.accent }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: meta.rating
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.t(meta.x0, {w: 700})
        }
    }
    Repeater {
        model: meta.shown
        delegate: Row {
            required property string modelData
            required property int index
            spacing: 18
            height: meta.x0 + 4
            Rectangle {
                visible: index > 0 || meta.rating !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 5; height: 5; radius: 2.5
                color: Theme.w(0.35)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: modelData
                textFormat: Text.PlainText
                color: Theme.w(0.8)
                font: Theme.t(meta.x0, {w: 500})
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
