import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Sports

// A titled row of match cards; hidden while it has none.
Column {
    id: row
    property string title: ""
    property SportsCardModel cards
    property Item screen

    visible: list.count > 0
    width: parent ? parent.width : 0
    spacing: 16

    RowTitle {
        name: row.title
        position: 0
        total: list.count
    }
    ListView {
        id: list
        width: parent.width
        height: PhonePortrait.active ? 286 : 278
        orientation: ListView.Horizontal
        spacing: 24
        clip: false
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: row.cards
        delegate: MatchCard {
            onMatchFocused: (id) => row.screen.state.focusMatch(id)
            onMatchSelected: (id) => row.screen.state.selectMatch(id, row.screen)
        }
    }
}
