import QtQuick
import Quno.Kit
import Quno.Screens.Sports

// The leagues of the feed: a spinner until the list comes, then one button
// per league; choosing one answers it, Back answers none.
Column {
    id: root
    property DialogHandle dialog
    property SportsScreenState state

    spacing: 16

    Text {
        width: root.width
        text: Tr.sports_leagues
        textFormat: Text.PlainText
        font: Theme.serif(PhonePortrait.active ? 32 : 48)
        color: Theme.text
    }
    V2Spinner { visible: root.state && root.state.leaguesPending; size: 40 }
    Text {
        visible: root.state && !root.state.leaguesPending && root.state.leaguesError !== ""
        width: root.width
        text: root.state ? root.state.leaguesError : ""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Theme.t(22)
        color: "#FFE000"
    }
    Repeater {
        model: root.state ? root.state.leagueEntries : []
        V2Button {
            required property var modelData
            objectName: "sports-league-" + modelData.list + "-" + modelData.slug
            label: modelData.label
            minWidth: root.width
            onPressed: if (root.dialog) root.dialog.close(modelData)
        }
    }
    V2Button {
        objectName: "sports-leagues-back"
        label: Tr.sports_back
        primary: true
        autofocus: true
        onPressed: if (root.dialog) root.dialog.close(null)
    }
}
