import QtQuick
import Quno.Kit

// What a screen not built yet shows: its name and the fields it was opened
// with, on a tile that takes the focus.
Item {
    id: standIn
    property string screenName: ""
    property var fields: ({})
    readonly property var lines: {
        const out = []
        for (const k in fields) {
            const v = fields[k]
            out.push(k + ": " + (v === undefined || v === null ? "—" : String(v)))
        }
        return out
    }

    Focusable {
        id: tile
        objectName: "stand-in"
        anchors.centerIn: parent
        width: Math.min(900, standIn.width - 80)
        height: column.height + 96
        autofocus: true
        revealOnFocus: false

        Rectangle {
            anchors.fill: parent
            radius: 28
            color: Theme.raised
            border.width: tile.highlighted ? 4 : 1
            border.color: tile.highlighted ? Theme.accent : Theme.w(0.1)
        }
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 96
            spacing: 18
            Text {
                width: parent.width
                text: standIn.screenName
                textFormat: Text.PlainText
                color: Theme.accent
                font: Theme.serif(72)
                elide: Text.ElideRight
            }
            Repeater {
                model: standIn.lines
                delegate: Text {
                    required property string modelData
                    width: column.width
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font: Theme.mono(24)
                    elide: Text.ElideRight
                }
            }
        }
    }
}
