import QtQuick
import Quno.Kit

// One tab of the seasons line: yellow when it is the season shown.
Focusable {
    id: tab
    property string label: ""
    property bool selected: false
    signal focusTaken()
    signal chosen()

    readonly property bool phone: PhonePortrait.active
    readonly property bool lit: selected || highlighted
    margin: 180
    alignLeading: false
    implicitWidth: text.implicitWidth + 48
    implicitHeight: phone ? 48 : 56
    onFocusGained: tab.focusTaken()
    onActivated: tab.chosen()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: tab.selected ? Theme.accent : tab.highlighted ? Theme.text : Theme.w(0.08)
        border.width: tab.selected && tab.highlighted ? 3 : 0
        border.color: Theme.text
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: tab.label
        textFormat: Text.PlainText
        font: Theme.t(tab.phone ? 15 : 22, {w: 700})
        color: tab.lit ? Theme.background : Theme.text
    }
}
