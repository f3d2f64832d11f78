import QtQuick
import Quno.Kit

// A match's status as a pill: yellow while live on fresh data.
Rectangle {
    id: root
    property string text: ""
    property bool lit: false
    width: Math.min(172, label.implicitWidth + 28)
    height: 34
    radius: 17
    color: lit ? "#FFE000" : Theme.w(0.08)
    Text {
        id: label
        anchors.centerIn: parent
        width: parent.width - 28
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.t(18, {w: 700})
        color: root.lit ? Theme.background : Theme.textSecondary
    }
}
