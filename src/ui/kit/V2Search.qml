import QtQuick
import Quno.Kit

// The search box of the search screen and the grids. With a system keyboard
// it is edited in place; on a television it opens the on-screen keyboard on
// OK. It reports every change and the confirmation.
Focusable {
    id: root

    property string hint: ""
    property alias text: input.text
    property real boxHeight: 96
    property real fontSize: 36
    readonly property bool phone: PhonePortrait.active
    readonly property bool appKeyboard: VytEnv.isTv
    readonly property TextInput input: input

    signal edited(string text)
    signal submitted(string text)

    implicitWidth: 900
    implicitHeight: phone ? 52 : boxHeight
    revealOnFocus: false
    inert: !appKeyboard
    onActivated: {
        Dialogs.keyboardForField(input, root.hint, false, false).then((r) => {
            if (!r) return
            if (r.changed) root.edited(r.text)
            if (r.confirmed) root.submitted(r.text)
        })
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: root.focused ? Theme.raised : Theme.w(0.06)
        border.width: 2
        border.color: root.focused ? Qt.rgba(1, 0.878, 0, 0.7) : Theme.w(0.12)

        VytIcon {
            id: lead
            x: root.phone ? 16 : 28
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: root.phone ? 22 : 30
            color: root.focused ? Theme.accent : Theme.textMuted
        }

        TextInput {
            id: input
            objectName: "searchInput"
            x: lead.x + lead.width + (root.phone ? 10 : 18)
            width: parent.width - x - 24
            anchors.verticalCenter: parent.verticalCenter
            focus: !root.appKeyboard
            enabled: !root.appKeyboard
            readOnly: root.appKeyboard
            activeFocusOnPress: !root.appKeyboard
            clip: true
            font: Theme.t(root.phone ? 16 : root.fontSize, {w: 600})
            color: Theme.text
            selectionColor: Theme.selection
            selectedTextColor: Theme.text
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            cursorDelegate: Rectangle { width: 3; color: Theme.accent; visible: input.cursorVisible }
            onTextEdited: root.edited(text)
            onAccepted: root.submitted(text)

            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text === ""
                text: root.hint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                width: parent.width
                font: root.phone ? Theme.t(16) : Theme.serif(root.fontSize + 6, {italic: true})
                color: Theme.textMuted
            }
        }
    }
}
