import QtQuick
import Quno.Kit
import Quno.Screens.Entry

// The update prompt inside its dialog: title, notes, progress, the status
// line and the buttons of the current state.
FocusScope {
    id: root
    property DialogHandle dialog
    property UpdatePromptState prompt
    width: parent ? parent.width : 960
    // The dialog frame sizes its card by this.
    implicitHeight: column.implicitHeight
    height: implicitHeight

    Component.onCompleted: if (prompt) prompt.scope = root
    // The frame hands the dialog over once the prompt exists.
    onDialogChanged: if (prompt) prompt.dialog = dialog

    Column {
        id: column
        width: root.width
        spacing: 20

        Row {
            spacing: 18
            VytIcon { anchors.verticalCenter: parent.verticalCenter; name: "refresh"; size: 48; color: Theme.accent }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.prompt ? root.prompt.title : ""
                textFormat: Text.PlainText
                color: Theme.text
                font: Theme.serif(64)
            }
        }
        Text {
            visible: root.prompt && root.prompt.required
            width: parent.width
            text: Tr.fl_upd_required
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: "#F3821D"
            font: Theme.t(24, {w: 600})
        }
        Flickable {
            visible: root.prompt && root.prompt.notes !== ""
            width: parent.width
            height: Math.min(320, notes.height)
            contentHeight: notes.height
            clip: true
            Text {
                id: notes
                width: parent.width
                text: root.prompt ? root.prompt.notes : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.textSecondary
                font: Theme.t(22)
            }
        }
        V2Bar {
            visible: root.prompt && root.prompt.stageName === "downloading"
            width: parent.width
            height: 12
            value: root.prompt ? root.prompt.progress : 0
        }
        Text {
            visible: text !== ""
            width: parent.width
            text: root.prompt ? root.prompt.statusText : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: root.prompt && root.prompt.statusError ? Theme.error : Theme.textSecondary
            font: Theme.t(24)
        }
        Flow {
            width: parent.width
            spacing: 16
            Repeater {
                model: root.prompt ? root.prompt.buttons : []
                delegate: V2Button {
                    required property var modelData
                    required property int index
                    objectName: modelData.key
                    label: modelData.label
                    primary: modelData.primary
                    buttonHeight: 76
                    minWidth: 220
                    autofocus: index === 0
                    onPressed: root.prompt.press(modelData.id)
                }
            }
        }
    }
}
