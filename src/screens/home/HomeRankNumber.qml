import QtQuick
import Quno.Kit

// A rank numeral drawn as an outline, filled yellow while its card has focus.
Item {
    id: rank
    property string text: ""
    property bool focused: false
    width: outline.implicitWidth
    height: outline.implicitHeight

    Text {
        id: outline
        text: rank.text
        textFormat: Text.PlainText
        font: Theme.serif(250)
        color: "transparent"
        style: Text.Outline
        styleColor: rank.focused ? Theme.accent : Qt.rgba(0.96, 0.95, 0.92, 0.22)
    }
    Text {
        visible: rank.focused
        text: rank.text
        textFormat: Text.PlainText
        font: Theme.serif(250)
        color: Theme.accent
    }
}
