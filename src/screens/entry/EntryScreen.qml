import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Entry

// Sign-in: the device address way (add the list on the panel's site, then
// confirm here), the partner way (code, user name, password), the demo list,
// and the brand panel beside the form.
Item {
    id: screen
    objectName: "entry-screen"

    EntryState {
        id: entry
        onFocusRequested: (part) => {
            const target = part === "code" ? codeField : part === "user" ? userField
                         : part === "pass" ? passField : submit
            if (target)
                target.forceActiveFocus()
        }
        onSucceeded: if (passField) passField.text = ""
    }
    BackHook { handler: () => entry.back() }

    readonly property bool phone: PhonePortrait.active
    readonly property real brandWidth: Math.min(0.48 * width, 920)
    readonly property real formWidth: phone ? width - 32
                                            : Math.max(560, Math.min(720, width - brandWidth - 144))
    property Item codeField: null
    property Item userField: null
    property Item passField: null

    Flickable {
        id: formArea
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: screen.phone ? parent.width : parent.width - screen.brandWidth
        contentHeight: form.height + 2 * margin
        readonly property real margin: screen.height >= 1000 ? 96 : 48
        clip: true

        Column {
            id: form
            x: (formArea.width - width) / 2
            y: Math.max(formArea.margin, (formArea.height - height) / 2)
            width: screen.formWidth
            spacing: 0

            VytLogo { size: 52 }
            Item { width: 1; height: 40 }
            Text {
                width: parent.width
                text: Tr.login_title
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.serif(screen.phone ? 48 : 88)
            }
            Item { width: 1; height: 18 }
            Text {
                width: parent.width
                text: entry.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.textSecondary
                font: Theme.t(24)
            }
            Item { visible: entry.showTabs; width: 1; height: 28 }
            EntryTabs {
                visible: entry.showTabs
                mode: entry.mode
                onChosen: (m) => entry.chooseTab(m)
            }

            Loader {
                id: body
                width: parent.width
                sourceComponent: entry.partner ? partnerForm : macBody
            }

            Item { visible: entry.error !== ""; width: 1; height: 24 }
            Text {
                objectName: "entry-error"
                visible: entry.error !== ""
                width: parent.width
                text: entry.error
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.error
                font: Theme.t(24, {w: 700})
            }
            Item { width: 1; height: 32 }
            Flow {
                width: parent.width
                spacing: 16
                V2Button {
                    id: submit
                    objectName: "entry-submit"
                    primary: true
                    label: entry.submitLabel
                    minWidth: 300
                    // Busy keeps the focus and ignores OK.
                    busy: entry.busy
                    autofocus: !entry.partner
                    onPressed: screen.send()
                }
                V2Button {
                    visible: entry.canDemo
                    objectName: "entry-demo"
                    icon: "play"
                    label: Tr.login_demo
                    onPressed: entry.startDemo()
                }
            }
            Item { width: 1; height: 32 }
            Text {
                visible: entry.partner
                width: parent.width
                text: Tr.login_device_id + "  " + entry.mac
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.t(20, {w: 700})
            }
            Text {
                width: parent.width
                text: Tr.login_help
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.textMuted
                font: Theme.t(20)
            }
        }
    }

    EntryBrand {
        visible: !screen.phone
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: screen.brandWidth
        tagline: entry.tagline
    }

    function send() {
        entry.submit(codeField ? codeField.text : "", userField ? userField.text : "",
                     passField ? passField.text : "")
    }

    Component {
        id: macBody
        Column {
            spacing: 0
            Item { width: 1; height: 32 }
            Column {
                width: parent.width
                spacing: 22
                Repeater {
                    model: entry.macSteps
                    delegate: Row {
                        required property var modelData
                        required property int index
                        width: parent.width
                        spacing: 20
                        Rectangle {
                            width: 48; height: 48; radius: 24
                            color: Theme.accent
                            Text {
                                anchors.centerIn: parent
                                text: String(index + 1)
                                textFormat: Text.PlainText
                                color: Theme.background
                                font: Theme.t(24, {w: 700})
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 68
                            wrapMode: Text.WordWrap
                            textFormat: Text.StyledText
                            color: Theme.text
                            font: Theme.t(24)
                            text: entry.richLine(modelData)
                        }
                    }
                }
            }
            Item { width: 1; height: 36 }
            Flow {
                width: parent.width
                spacing: 16
                EntryBox {
                    width: screen.phone ? parent.width : parent.width - 16 - 240
                    label: Tr.login_box_mac
                    value: entry.mac
                }
                EntryBox {
                    width: screen.phone ? parent.width : 240
                    label: Tr.login_box_code
                    value: entry.deviceKey
                }
            }
        }
    }

    Component {
        id: partnerForm
        Column {
            spacing: 20
            Item { width: 1; height: 12 }
            V2Field {
                id: code
                objectName: "login-code"
                width: parent.width
                label: Tr.login_code
                icon: "shield"
                error: entry.codeError
                action: "next"
                autofocus: true
                onTextChanged: entry.previewBrand(text)
                onSubmitted: (text) => { entry.previewBrand(text); user.forceActiveFocus() }
                Component.onCompleted: screen.codeField = code
            }
            V2Field {
                id: user
                objectName: "login-user"
                width: parent.width
                label: Tr.login_user
                icon: "user"
                action: "next"
                onSubmitted: pass.forceActiveFocus()
                Component.onCompleted: screen.userField = user
            }
            V2Field {
                id: pass
                objectName: "login-pass"
                width: parent.width
                label: Tr.login_pass
                icon: "lock"
                obscure: true
                onSubmitted: screen.send()
                Component.onCompleted: screen.passField = pass
            }
        }
    }
}
