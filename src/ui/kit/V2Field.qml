import QtQuick
import Quno.Kit

// A labelled form field. With a system keyboard the text is edited in place;
// on a television the field is a tile that opens the on-screen keyboard on OK
// and takes its text back.
Focusable {
    id: root

    property string label: ""
    property string icon: ""
    property alias text: input.text
    property bool obscure: false
    property bool error: false
    // "next" moves the focus on to the next field when the text is confirmed
    // and nothing handles `submitted` (a handler decides where it goes).
    property string action: "done"
    readonly property bool appKeyboard: VytEnv.isTv
    readonly property TextInput input: input

    signal submitted(string text)

    implicitWidth: 600
    implicitHeight: labelText.implicitHeight + 12 + 72
    // Focused by a key, the field scrolls to a little above the middle of
    // its list, whichever keyboard it takes.
    alignment: 0.4
    inert: !appKeyboard
    onActivated: openKeyboard()

    function confirmed(text) {
        if (root.handles("submitted"))
            root.submitted(text)
        else if (root.action === "next")
            Dialogs.focusNext(root)
    }
    function openKeyboard() {
        Dialogs.keyboardForField(input, root.label, false, root.obscure).then((r) => {
            if (r && r.confirmed) root.confirmed(r.text)
        })
    }

    // When the system keyboard opens under the focused field, bring it back into view.
    property real lastInset: 0
    Connections {
        target: Qt.inputMethod
        function onKeyboardRectangleChanged() {
            const inset = Qt.inputMethod.keyboardRectangle.height
            const grew = inset > root.lastInset
            root.lastInset = inset
            if (grew && root.focused) Qt.callLater(root.reveal)
        }
    }

    Text {
        id: labelText
        text: root.label.toUpperCase()
        textFormat: Text.PlainText
        font: Theme.mono(20, {spacing: 0.14})
        color: root.error ? Theme.error : root.focused ? Theme.accent : Theme.textMuted
    }

    Rectangle {
        id: glow
        anchors.fill: box
        anchors.margins: -6
        radius: box.radius + 6
        visible: root.focused || root.error
        color: "transparent"
        border.width: 6
        border.color: Qt.rgba(glowColor.r, glowColor.g, glowColor.b, 0.12)
        readonly property color glowColor: root.error ? Theme.error : Theme.accent
    }

    Rectangle {
        id: box
        y: labelText.implicitHeight + 12
        width: root.width
        height: 72
        radius: 18
        color: root.focused ? Theme.raised : Theme.recessed
        border.width: 2
        border.color: root.error ? Theme.error : root.focused ? Theme.accent : Theme.w(0.12)

        VytIcon {
            id: lead
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== ""
            name: root.icon
            size: 28
            color: root.focused ? Theme.accent : Theme.textMuted
        }

        TextInput {
            id: input
            objectName: "fieldInput"
            x: lead.visible ? lead.x + lead.width + 16 : 24
            width: box.width - x - 24
            anchors.verticalCenter: parent.verticalCenter
            focus: !root.appKeyboard
            enabled: !root.appKeyboard
            readOnly: root.appKeyboard
            activeFocusOnPress: !root.appKeyboard
            clip: true
            font: Theme.t(26, {w: 600})
            color: Theme.text
            selectionColor: Theme.selection
            selectedTextColor: Theme.text
            echoMode: root.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                              | (root.obscure ? Qt.ImhSensitiveData : 0)
            EnterKey.type: root.action === "next" ? Qt.EnterKeyNext : Qt.EnterKeyDone
            cursorDelegate: Rectangle { width: 3; color: Theme.accent; visible: input.cursorVisible }
            onAccepted: root.confirmed(text)
        }
    }
}
