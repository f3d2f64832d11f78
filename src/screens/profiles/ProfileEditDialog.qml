import QtQuick
import Quno.Kit
import Quno.Screens.Profiles

// The editor of one profile: the name, six colours, the kids chip and the
// buttons. It closes with "save", "delete" or nothing; the draft holds what
// was changed.
Column {
    id: root

    property DialogHandle dialog
    property ProfileDraft draft

    spacing: 0

    Text {
        width: root.width
        text: root.draft && root.draft.isNew ? Tr.fl_quno_profile_new : Tr.fl_quno_profile_edit
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.serif(56)
        color: Theme.text
    }
    Item { width: 1; height: 28 }
    V2Field {
        id: nameField
        objectName: "perfil-nome"
        width: root.width
        label: Tr.fl_quno_profile_name
        icon: "user"
        autofocus: true
        action: "done"
        Component.onCompleted: text = root.draft ? root.draft.name : ""
        onTextChanged: if (root.draft) root.draft.name = text
    }
    Item { width: 1; height: 28 }
    Text {
        text: Tr.fl_quno_profile_color.toUpperCase()
        textFormat: Text.PlainText
        font: Theme.mono(20)
        color: Theme.w(0.55)
    }
    Item { width: 1; height: 14 }
    FocusScope {
        objectName: "perfil-cores"
        width: root.width
        height: swatchFlow.height
        Flow {
            id: swatchFlow
            x: 11
            width: parent.width - 11
            topPadding: 11
            bottomPadding: 11
            spacing: 16 + 11
            Repeater {
                model: root.draft ? root.draft.swatches : []
                delegate: Focusable {
                    id: swatch
                    required property var modelData
                    required property int index
                    objectName: "perfil-cor-" + index
                    width: 64
                    height: 64
                    revealOnFocus: false
                    onActivated: if (root.draft) root.draft.color = index
                    // The rings stand outside the swatch, so that they show on every colour.
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -11
                        radius: width / 2
                        color: "transparent"
                        visible: swatch.highlighted
                        border.width: 6
                        border.color: Theme.accent
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -5
                        radius: width / 2
                        color: "transparent"
                        visible: root.draft && root.draft.color === swatch.index
                        border.width: 3
                        border.color: Theme.text
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: swatch.modelData
                    }
                }
            }
        }
    }
    Item { width: 1; height: 28 }
    FocusScope {
        width: kidsPill.width
        height: kidsPill.height
        V2Pill {
            id: kidsPill
            objectName: "perfil-infantil"
            text: Tr.fl_quno_kids
            icon: root.draft && root.draft.kids ? "check" : ""
            selected: root.draft ? root.draft.kids : false
            onTap: if (root.draft) root.draft.kids = !root.draft.kids
        }
    }
    Item { width: 1; height: 40 }
    FocusScope {
        width: root.width
        height: buttons.height
        Flow {
            id: buttons
            width: parent.width
            spacing: 16
            V2Button {
                objectName: "perfil-salvar"
                label: Tr.fl_quno_done
                icon: "check"
                primary: true
                onPressed: if (root.dialog) root.dialog.close("save")
            }
            V2Button {
                objectName: "perfil-apagar"
                visible: root.draft ? root.draft.canDelete : false
                label: Tr.fl_quno_profile_delete
                icon: "trash"
                onPressed: if (root.dialog) root.dialog.close("delete")
            }
            V2Button {
                objectName: "perfil-voltar"
                label: Tr.fl_back
                onPressed: if (root.dialog) root.dialog.close()
            }
        }
    }
}
