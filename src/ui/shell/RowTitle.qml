import QtQuick
import Quno.Kit
import Quno.Shell

// A row's title with its position counter ("04 / 12"), the counter left out
// in phone portrait.
Row {
    id: title
    property string name: ""
    property var position: undefined
    property var total: undefined
    readonly property bool phone: PhonePortrait.active
    readonly property string counter: phone ? "" : HeroText.counter(position, total)
    height: phone ? 40 : 50
    spacing: 16

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: title.name
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.t(title.phone ? 20 : 26, {w: 600, spacing: -0.01})
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Rectangle {
        visible: title.counter !== ""
        anchors.verticalCenter: parent.verticalCenter
        width: 5; height: 5; radius: 2.5
        color: Theme.w(0.35)
    }
    Text {
        visible: title.counter !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: title.counter
        textFormat: Text.PlainText
        color: Theme.w(0.5)
        font: Theme.mono(20, {spacing: 0.04})
    }
}
