import QtQuick
import Quno.Kit

// One history row: the title, its kind and subtitle, and a bin at the end.
Focusable {
    id: root

    property string title: ""
    property string subtitle: ""

    implicitHeight: 92
    Accessible.role: Accessible.Button
    Accessible.name: Tr.fl_history_remove + ": " + title

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: root.highlighted ? Theme.accent : Theme.raised
    }
    Column {
        x: 28
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 28 - 80
        spacing: 4
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.t(24, {w: 700})
            color: root.highlighted ? Theme.background : Theme.text
        }
        Text {
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.t(19)
            color: root.highlighted ? Theme.textOnFill : Theme.textMuted
        }
    }
    VytIcon {
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        name: "trash"
        size: 30
        color: root.highlighted ? Theme.background : Theme.textSecondary
    }
}
