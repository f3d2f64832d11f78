import QtQuick
import Quno.Kit

// A full-width list row (choices in dialogs and side lists). Highlighted rows
// are yellow; a selected row keeps a faint fill. Lists space rows 4 apart.
Focusable {
    id: root

    property string title: ""
    property string value: ""
    property bool selected: false
    property real fontSize: 24

    signal tap()

    alignment: 0.5
    implicitWidth: 600
    implicitHeight: 72
    onActivated: root.tap()

    BoxShadow {
        anchors.fill: body
        kind: BoxShadow.Focus
        radius: body.radius
        opacity: root.highlighted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: 16
        color: root.highlighted ? Theme.accent : root.selected ? Theme.w(0.08) : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }

        Text {
            id: valueText
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            visible: root.value !== ""
            text: root.value
            textFormat: Text.PlainText
            maximumLineCount: 1
            font: Theme.t(root.fontSize, {w: 600, tabular: true})
            color: root.highlighted ? Theme.textOnFill : Theme.textMuted
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.right: valueText.visible ? valueText.left : parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.t(root.fontSize, {w: root.highlighted || root.selected ? 700 : 600})
            color: root.highlighted ? Theme.background : root.selected ? Theme.text : Theme.textSecondary
        }
    }
}
