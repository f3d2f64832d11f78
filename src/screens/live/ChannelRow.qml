import QtQuick
import Quno.Kit
import Quno.Screens.Live

// One channel row: the number and name cell, then the programmes of the next
// three hours on the ruler's scale.
Focusable {
    id: row
    required property int index
    required property string key
    required property string name
    required property string num
    required property bool favourite
    required property bool playing
    required property var blocks
    required property string placeholder
    property LiveScreenState state
    readonly property int rowIndex: index
    readonly property bool isChannelRow: true
    objectName: "ch-" + key

    signal rowFocused(int index)
    signal rowSelected(int index)
    signal navKey(var event)

    height: 72
    alignment: 0.3
    onFocusGained: row.rowFocused(row.index)
    onActivated: row.rowSelected(row.index)
    Keys.onPressed: (event) => row.navKey(event)

    readonly property bool on: row.highlighted || row.activeFocus

    Rectangle {
        id: cell
        x: 180
        width: 260
        height: 64
        radius: 14
        color: row.on ? "#F5F5F5" : Theme.w(row.playing ? 0.12 : 0.06)
        Behavior on color { ColorAnimation { duration: 120 } }
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Text {
                text: row.num
                textFormat: Text.PlainText
                font: Theme.mono(20)
                color: row.on ? "#565656" : row.playing ? "#FFE000" : Theme.w(0.5)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: 260 - 32 - 14 - 40 - (row.favourite ? 30 : 0)
                text: row.name
                textFormat: Text.PlainText
                font: Theme.t(22, { w: 700 })
                color: row.on ? Theme.background : Theme.text
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
            VytIcon {
                visible: row.favourite
                name: "star"
                filled: true
                size: 22
                color: row.on ? Theme.background : "#FFE000"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Item {
        id: line
        x: 456
        width: Math.max(0, row.width - 456 - 96)
        height: 64
        Repeater {
            model: row.blocks
            Rectangle {
                required property var modelData
                objectName: "guide-block"
                x: modelData.x
                width: modelData.w
                height: 64
                radius: 14
                color: modelData.live && row.on ? "#FFE000" : Theme.w(modelData.live ? 0.10 : 0.05)
                Column {
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        width: parent.width
                        visible: text !== ""
                        text: modelData.title
                        textFormat: Text.PlainText
                        font: Theme.t(20, { w: 700 })
                        color: modelData.live && row.on ? Theme.background : "#F5F5F5"
                        elide: Text.ElideRight
                    }
                    // The clock's tight spacing, and smaller still where a
                    // half hour is too narrow for both times.
                    Text {
                        objectName: "guide-times"
                        width: parent.width
                        height: 26
                        visible: text !== ""
                        text: modelData.times
                        textFormat: Text.PlainText
                        font: Theme.mono(20, { spacing: 0.04 })
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 12
                        verticalAlignment: Text.AlignVCenter
                        color: modelData.live && row.on ? "#565656" : Theme.w(0.5)
                        clip: true
                    }
                }
            }
        }
        Rectangle {
            visible: row.blocks.length === 0
            x: 3
            width: parent.width - 6
            height: 64
            radius: 14
            color: Theme.w(row.on ? 0.12 : 0.04)
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: row.placeholder
                textFormat: Text.PlainText
                font: Theme.t(20)
                color: Theme.textSecondary
            }
        }
    }
}
