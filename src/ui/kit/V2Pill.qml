import QtQuick
import Quno.Kit

// A chip for category and filter choices. Selected is yellow whatever the
// focus; a selected pill that is also highlighted gets an off-white ring.
Focusable {
    id: root

    property string text: ""
    property string icon: ""
    property bool selected: false

    signal tap()

    readonly property bool phone: PhonePortrait.active
    readonly property bool lightFill: selected || highlighted
    readonly property color ink: lightFill ? Theme.background : Theme.text
    readonly property real sidePadding: phone ? 18 : 26

    alignment: 0.5
    alignLeading: false
    readonly property real iconWidth: icon !== "" ? (phone ? 20 : 26) + content.spacing : 0
    implicitWidth: 2 * sidePadding + iconWidth + label.implicitWidth
    implicitHeight: phone ? 48 : 60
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
        radius: height / 2
        color: root.selected ? Theme.accent : root.highlighted ? Theme.text : Theme.w(0.08)
        Behavior on color { ColorAnimation { duration: 120 } }

        FocusRing {
            shown: root.selected && root.highlighted
            ringColor: Theme.text
            spread: 3
            tileRadius: body.radius
        }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 10

            VytIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.icon !== ""
                name: root.icon
                size: root.phone ? 20 : 26
                color: root.ink
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, root.width - 2 * root.sidePadding - root.iconWidth))
                text: root.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.t(root.phone ? 15 : 22, {w: 700})
                color: root.ink
            }
        }
    }
}
