import QtQuick
import Quno.Kit
import Quno.Screens.Settings

// The account panel: the device's address and key, the app's version, the
// copy and update buttons, and the way out of the list (sign out for a
// partner login, removal for a MAC login).
SettingsScroll {
    id: panel
    property SettingsState state

    component Fact: Item {
        id: fact
        property string label: ""
        property string value: ""
        width: 340 + 24
        height: factColumn.height + 40
        Column {
            id: factColumn
            width: 340
            spacing: 14
            Text {
                width: parent.width
                text: fact.label.toUpperCase()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.mono(20)
                color: Theme.w(0.55)
            }
            Text {
                width: parent.width
                text: fact.value
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font: Theme.t(30, {w: 700})
                color: Theme.text
            }
        }
    }

    // Brings the update result into view at the bottom edge.
    function revealNote() {
        const bottom = note.mapToItem(panel.contentItem, 0, note.height).y
        const to = Math.max(0, Math.min(bottom - panel.height, panel.contentHeight - panel.height))
        if (to > panel.contentY) glide.to = to, glide.restart()
    }
    NumberAnimation {
        id: glide
        target: panel
        property: "contentY"
        duration: 200
        easing.type: Easing.OutCubic
    }

    SettingsTitle { text: Tr.account }
    Item { width: 1; height: 24 }
    SettingsText {
        visible: panel.state.partnerLine !== ""
        gap: 0
        text: panel.state.partnerLine
    }
    Item { width: 1; height: 20; visible: panel.state.partnerLine !== "" }
    Flow {
        width: parent.width
        Fact {
            objectName: "conta-mac"
            label: Tr.mac_address
            value: panel.state.macText
        }
        Fact {
            objectName: "conta-chave"
            label: Tr.device_key
            value: panel.state.keyText
        }
    }
    Fact {
        objectName: "conta-versao"
        label: Tr.app_version
        value: panel.state.versionText
    }
    V2Button {
        objectName: "panel-first"
        label: Tr.fl_account_copy
        icon: "copy"
        onPressed: panel.state.copyAccount()
    }
    Item { width: 1; height: 16 }
    V2Button {
        objectName: "conta-atualizacao"
        label: Tr.fl_upd_check
        icon: "refresh"
        busy: panel.state.checkingUpdate
        onPressed: panel.state.checkUpdate()
    }
    Item {
        id: note
        objectName: "conta-aviso-atualizacao"
        visible: panel.state.updateNote !== ""
        width: parent.width
        height: visible ? noteText.height + 40 : 0
        Accessible.role: Accessible.AlertMessage
        Accessible.name: noteText.text
        Text {
            id: noteText
            y: 20
            width: parent.width
            text: panel.state.updateNote
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Theme.t(24, {w: 700})
            color: Theme.accent
        }
    }
    Item { width: 1; height: 24 }
    V2Button {
        objectName: "conta-sair"
        visible: panel.state.showLogout
        label: Tr.logout
        icon: "logout"
        busy: panel.state.loggingOut
        onPressed: panel.state.logout()
    }
    V2Button {
        objectName: "conta-remover"
        visible: panel.state.showRemove
        label: Tr.remove_list
        icon: "trash"
        busy: panel.state.removing
        onPressed: panel.state.removeList()
    }
    SettingsText {
        visible: panel.state.accountNote !== ""
        text: panel.state.accountNote
    }
    SettingsText { text: Tr.account_help }
    SettingsText { text: Tr.tmdb_credit }
}
