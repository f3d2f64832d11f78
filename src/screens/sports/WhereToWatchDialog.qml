import QtQuick
import Quno.Kit

// "Where to watch": the match's broadcasters and a button per playlist
// channel that carries it; choosing one answers its key, Back answers none.
Column {
    id: root
    property DialogHandle dialog
    property string title: ""
    property string broadcasts: ""
    property bool noChannel: false
    property var channels: []

    spacing: 18

    Text {
        width: root.width
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.serif(PhonePortrait.active ? 32 : 48)
        color: Theme.text
    }
    Text {
        width: root.width
        text: root.broadcasts
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(22)
        color: Theme.textSecondary
    }
    Text {
        visible: root.noChannel
        width: root.width
        text: Tr.sports_no_channel
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(22, {w: 600})
        color: "#FFE000"
    }
    Repeater {
        model: root.channels
        V2Button {
            required property var modelData
            objectName: "sports-open-" + modelData.key
            label: modelData.label
            icon: "play"
            minWidth: root.width
            onPressed: if (root.dialog) root.dialog.close(modelData.key)
        }
    }
    V2Button {
        objectName: "sports-dialog-back"
        label: Tr.sports_back
        primary: true
        autofocus: true
        onPressed: if (root.dialog) root.dialog.close(null)
    }
}
