import QtQuick
import Quno.Kit

// Four slots, the hint or the last error, and a digit grid. Digits from the
// remote or a keyboard type wherever the focus is on the pad; a full entry is
// checked at once, without a confirm key.
Item {
    id: root

    // Judges a full entry (a C++ check); or set `check` to a function (pin) → error or null.
    property PinCheck checker: null
    property var check: null
    readonly property PinEntry entry: entry
    readonly property bool phone: PhonePortrait.active

    signal done(string pin)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    PinEntry {
        id: entry
        checker: root.checker
        check: root.check
        onDone: (pin) => root.done(pin)
    }

    // Sees the keys of whichever key is focused; never takes the focus itself.
    Keys.onPressed: (event) => {
        if (entry.typeKey(event.key, event.text, event.modifiers)) event.accepted = true
    }

    Column {
        id: column
        width: root.width
        spacing: 0

        Row {
            id: slots
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: root.phone ? 12 : 18
            readonly property real slotWidth: root.phone ? (root.width - 36) / 4 : 88
            Repeater {
                model: 4
                delegate: Rectangle {
                    required property int index
                    objectName: "slot" + index
                    width: slots.slotWidth
                    height: root.phone ? 64 : 96
                    radius: 16
                    color: Theme.recessed
                    border.width: 3
                    border.color: entry.hasError ? Theme.error
                                  : index === entry.count ? Theme.text : Theme.w(0.08)
                    Rectangle {
                        anchors.centerIn: parent
                        visible: index < entry.count
                        width: 22
                        height: 22
                        radius: 11
                        color: Theme.text
                    }
                }
            }
        }

        Item {
            width: column.width
            height: 56
            Text {
                objectName: "pinMessage"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: entry.hasError ? entry.error : Tr.pin_hint
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 0.9
                elide: Text.ElideRight
                font: Theme.t(22)
                color: entry.hasError ? Theme.error : Theme.textMuted
            }
        }

        Grid {
            id: grid
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: 14
            readonly property real keyWidth: root.phone ? (root.width - 28) / 3 : 120

            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0"]
                delegate: Focusable {
                    id: key
                    required property string modelData
                    required property int index
                    readonly property bool erase: modelData === ""
                    objectName: erase ? "pinErase" : "pin" + modelData
                    width: grid.keyWidth
                    height: 72
                    autofocus: index === 0
                    alignment: 0.5
                    revealOnFocus: false
                    onActivated: key.erase ? entry.erase() : entry.typeDigit(Number(key.modelData))
                    Accessible.role: Accessible.Button
                    Accessible.name: key.erase ? Tr.kb_erase : key.modelData

                    BoxShadow {
                        anchors.fill: face
                        kind: BoxShadow.Focus
                        radius: face.radius
                        opacity: key.highlighted ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: 100 } }
                    }
                    Rectangle {
                        id: face
                        anchors.fill: parent
                        radius: 16
                        color: key.highlighted ? Theme.accent : Theme.w(0.08)
                        Behavior on color { ColorAnimation { duration: 100 } }
                        readonly property color ink: key.highlighted ? Theme.background : Theme.text

                        Text {
                            anchors.centerIn: parent
                            visible: !key.erase
                            text: key.modelData
                            textFormat: Text.PlainText
                            font: Theme.mono(30, {w: 500, spacing: 0})
                            color: face.ink
                        }
                        VytIcon {
                            anchors.centerIn: parent
                            visible: key.erase
                            name: "close"
                            size: 30
                            color: face.ink
                        }
                    }
                }
            }
        }
    }
}
