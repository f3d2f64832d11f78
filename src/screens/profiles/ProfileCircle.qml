import QtQuick
import Quno.Kit

// One avatar: the initial on the profile's colour (a ring and a plus for the
// add tile, a veil and a pencil in manage mode), the name under it and, for
// a kids profile, its tag. The current profile's avatar takes the focus first.
Focusable {
    id: root

    property real size: 200
    property string initial: ""
    property string label: ""
    property color color: Theme.accent
    property color ink: Theme.background
    property bool kids: false
    property bool isAdd: false
    property bool manage: false
    property bool current: false

    autofocus: current
    margin: 24
    width: size * 1.28
    height: circle.height + 22 + name.height + (kids ? 10 + tag.height : 0) + 16

    Item {
        id: circle
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.size
        height: root.size
        scale: root.highlighted ? 1.08 : 1
        Behavior on scale { NumberAnimation { duration: 160 } }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -16
            radius: width / 2
            color: "transparent"
            visible: root.highlighted
            border.width: 10
            border.color: Theme.text
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -6
            radius: width / 2
            color: "transparent"
            visible: root.highlighted
            border.width: 6
            border.color: Theme.background
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.color
            border.width: root.isAdd ? 2 : 0
            border.color: Theme.w(0.3)
        }
        Text {
            anchors.centerIn: parent
            visible: !root.isAdd
            text: root.initial
            textFormat: Text.PlainText
            font: Theme.serif(root.size * 0.56)
            color: root.ink
        }
        VytIcon {
            anchors.centerIn: parent
            visible: root.isAdd
            name: "plus"
            size: root.size * 0.3
            color: Theme.text
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            visible: root.manage && !root.isAdd
            color: Theme.b(0.55)
            VytIcon {
                anchors.centerIn: parent
                name: "edit"
                size: root.size * 0.26
                color: Theme.text
            }
        }
    }
    Text {
        id: name
        anchors.top: circle.bottom
        anchors.topMargin: 22
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.size + 12
        horizontalAlignment: Text.AlignHCenter
        text: root.label
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font: Theme.t(26, {w: 700})
        color: root.highlighted ? Theme.text : Theme.w(0.55)
    }
    Rectangle {
        id: tag
        visible: root.kids
        anchors.top: name.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: tagText.implicitWidth + 24
        height: tagText.implicitHeight + 10
        radius: height / 2
        color: "transparent"
        border.width: 1.5
        border.color: Theme.w(0.4)
        Text {
            id: tagText
            anchors.centerIn: parent
            text: Tr.fl_quno_kids
            textFormat: Text.PlainText
            font: Theme.mono(20)
            color: Theme.text
        }
    }
}
