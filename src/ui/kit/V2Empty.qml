import QtQuick
import Quno.Kit

// The empty-state block of a page: a serif title and, when given, a text.
Column {
    id: root

    property string title: ""
    property string text: ""

    spacing: 14

    Text {
        width: Math.min(implicitWidth, root.width > 0 ? root.width : implicitWidth)
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.serif(44)
        lineHeight: 0.95
        color: Theme.text
    }
    Text {
        width: Math.min(implicitWidth, root.width > 0 ? root.width : implicitWidth)
        visible: root.text !== ""
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(24, {w: 500})
        color: Theme.textSecondary
    }
}
