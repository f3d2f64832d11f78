import QtQuick
import Quno.Kit

// The on-screen keyboard route: the typed text and a grid of large keys that
// the arrows walk like a map (the state picks each move by columns). A
// physical keyboard types into it directly; Back closes it unconfirmed.
Item {
    id: root

    property Route route
    readonly property AppKeyboardState kb: route ? route.state : null
    // The key that has (or last had) the focus, by its position ("1:0").
    property string focusPos: kb ? kb.firstKey : ""
    property var keyItems: ({})
    readonly property int columns: kb ? kb.columns : 10
    readonly property real panelWidth: 96 * columns + 10 * (columns - 1) + 2 * 48

    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity { NumberAnimation { duration: 140 } }

    function keyAt(pos) {
        const item = keyItems[pos]
        return item ? item : null
    }
    function focusKey(pos) {
        const item = keyAt(pos)
        if (!item) return false
        item.forceActiveFocus()
        return true
    }

    Connections {
        target: root.kb
        // The rows are built anew on a layer or caps change: keep the focus where it was.
        function onLayoutChanged() { Qt.callLater(() => root.focusKey(root.focusPos)) }
    }

    // The barrier does not close the keyboard.
    Rectangle {
        anchors.fill: parent
        color: Theme.b(0.84)
        MouseArea { anchors.fill: parent }
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: 24

        BoxShadow {
            anchors.fill: panel
            kind: BoxShadow.Card
            radius: panel.radius
            scale: panel.scale
        }

        Rectangle {
            id: panel
            objectName: "keyboardPanel"
            width: root.panelWidth
            height: column.implicitHeight + 2 * 48
            anchors.centerIn: parent
            // Scaled down, never up, to fit the screen.
            scale: Math.min(1, holder.width / width, holder.height / height)
            color: Theme.raised
            radius: 28

            MouseArea { anchors.fill: parent }

            // Sees every key the focused key leaves: arrows move by columns,
            // Backspace erases, printable characters type.
            Item {
                id: keyHandler
                anchors.fill: parent
                Keys.onPressed: (event) => {
                    if (!root.kb) return
                    const arrow = event.key === Qt.Key_Left || event.key === Qt.Key_Right
                        || event.key === Qt.Key_Up || event.key === Qt.Key_Down
                    if (arrow) {
                        const focused = root.keyAt(root.focusPos)
                        if (!focused || !focused.activeFocus) return
                        const to = root.kb.move(root.focusPos, event.key)
                        if (to === "") return
                        if (to !== root.focusPos) root.focusKey(to)
                        event.accepted = true
                        return
                    }
                    if (root.kb.typeKey(event.key, event.text)) event.accepted = true
                }

                Column {
                    id: column
                    x: 48
                    y: 48
                    width: panel.width - 96
                    spacing: 0

                    Text {
                        visible: root.kb && root.kb.hint !== ""
                        width: column.width
                        text: root.kb ? root.kb.hint.toUpperCase() : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.t(24, {w: 700, spacing: 0.12})
                        color: Theme.textMuted
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.0
                    }
                    Item { width: 1; height: 12; visible: root.kb && root.kb.hint !== "" }

                    Rectangle {
                        id: field
                        width: column.width
                        height: 72
                        color: Theme.placeholder
                        border.width: 2
                        border.color: Theme.text
                        radius: 14

                        Item {
                            id: line
                            x: 24
                            width: field.width - 48
                            height: 68
                            anchors.verticalCenter: parent.verticalCenter
                            clip: true

                            Row {
                                id: typed
                                spacing: 2
                                height: parent.height
                                // Shows the end: the start scrolls away when the text is long.
                                x: Math.min(0, line.width - width)
                                Text {
                                    objectName: "keyboardText"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.kb ? root.kb.shownText : ""
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    font: Theme.t(28, {w: 600})
                                    color: Theme.text
                                }
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 3
                                    height: 34
                                    color: Theme.accent
                                }
                            }
                        }
                    }
                    Item { width: 1; height: 24 }

                    Column {
                        spacing: 10
                        width: column.width
                        Repeater {
                            model: root.kb ? root.kb.rows : []
                            delegate: Row {
                                id: keyRow
                                required property var modelData
                                objectName: "fileira " + modelData.id
                                anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                                spacing: 10
                                Repeater {
                                    model: keyRow.modelData.keys
                                    delegate: KeyboardKey {
                                        required property var modelData
                                        def: modelData
                                        autofocus: root.kb && modelData.pos === root.kb.firstKey
                                        Component.onCompleted: root.keyItems[def.pos] = this
                                        Component.onDestruction: {
                                            if (root.keyItems[def.pos] === this) delete root.keyItems[def.pos]
                                        }
                                        onFocusGained: root.focusPos = def.pos
                                        onActivated: if (root.kb) root.kb.press(def.pos)
                                    }
                                }
                            }
                        }
                    }

                    Item { width: 1; height: 16 }
                    Text {
                        width: column.width
                        horizontalAlignment: Text.AlignHCenter
                        text: Tr.kb_hint
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Theme.t(24)
                        color: Theme.textMuted
                    }
                }
            }
        }
    }
}
