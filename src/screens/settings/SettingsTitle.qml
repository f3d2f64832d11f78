import QtQuick
import Quno.Kit

// A panel's heading.
Text {
    width: parent ? parent.width : implicitWidth
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font: Theme.t(38, {w: 700})
    color: Theme.text
}
