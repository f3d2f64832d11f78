import QtQuick
import Quno.Kit
import Quno.Screens.Entry

// The rows of the load steps, the progress bar under them and "All set".
Column {
    id: steps
    required property BootState boot
    spacing: 0

    Column {
        width: parent.width
        spacing: 14
        Repeater {
            model: steps.boot.rows
            delegate: Row {
                required property var modelData
                width: steps.width
                height: 36
                spacing: 18
                Item {
                    width: 30
                    height: 30
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle {
                        anchors.fill: parent
                        radius: 15
                        color: modelData.done ? Theme.accent : "transparent"
                        border.width: modelData.done ? 0 : 2
                        border.color: Theme.w(0.25)
                    }
                    VytIcon {
                        visible: modelData.done
                        anchors.centerIn: parent
                        name: "check"
                        size: 20
                        color: Theme.background
                    }
                    V2Spinner {
                        visible: modelData.current
                        anchors.centerIn: parent
                        size: 20
                        stroke: 3
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: steps.width - 30 - 18 - 18 - value.width
                    text: modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: modelData.done ? Theme.text : Theme.textMuted
                    font: Theme.t(26, {w: 600})
                }
                Text {
                    id: value
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.value
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font: Theme.mono(22)
                }
            }
        }
    }

    Item { width: 1; height: 28 }

    V2Bar {
        width: parent.width
        height: 4
        value: shown
        property real shown: steps.boot.progress
        Behavior on shown { NumberAnimation { duration: 300 } }
    }

    Item { width: 1; height: 26 }

    Item {
        width: parent.width
        height: 22
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.open_ready
            textFormat: Text.PlainText
            color: Theme.accent
            font: Theme.t(22, {w: 600})
            opacity: steps.boot.ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 400 } }
        }
    }
}
