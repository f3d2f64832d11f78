import QtQuick
import Quno.Kit

// The choice of another player app: the title, the text and a wrapping row of
// buttons, the first primary and focused; each closes with its index, cancel
// with nothing.
Column {
    id: root

    property DialogHandle dialog
    property string title: ""
    property string text: ""
    property var players: []
    property string cancelLabel: ""

    spacing: 0

    Text {
        width: root.width
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(44, {w: 700})
        color: Theme.text
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.1
    }
    Item { width: 1; height: 16 }
    Text {
        width: root.width
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(26, {w: 500})
        color: "#FFB5B5B5"
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.45
    }
    Item { width: 1; height: 36 }
    Flow {
        width: root.width
        spacing: 20
        Repeater {
            model: root.players
            V2Button {
                required property int index
                required property string modelData
                objectName: "player-" + index
                label: modelData
                primary: index === 0
                autofocus: index === 0
                onPressed: if (root.dialog) root.dialog.close(index)
            }
        }
        V2Button {
            objectName: "cancel"
            label: root.cancelLabel
            onPressed: if (root.dialog) root.dialog.close()
        }
    }
}
