import QtQuick
import Quno.Kit

// A labelled value box: the device address or its code.
Rectangle {
    id: box
    property string label: ""
    property string value: ""
    readonly property bool phone: PhonePortrait.active
    height: column.height + 40
    radius: 20
    color: Theme.raised
    border.width: 1
    border.color: Theme.w(0.1)
    Column {
        id: column
        x: 24
        y: 20
        width: box.width - 48
        spacing: 8
        Text {
            text: box.label.toUpperCase()
            textFormat: Text.PlainText
            color: Theme.textMuted
            font: Theme.mono(16, {spacing: 0.12})
        }
        Text {
            width: parent.width
            text: box.value
            textFormat: Text.PlainText
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 16
            color: Theme.text
            font: Theme.mono(box.phone ? 22 : 34, {w: 500})
        }
    }
}
