import QtQuick
import Quno.Kit

// One match of a row: league and status, the two teams with their scores,
// the detail line and the broadcasters.
Focusable {
    id: tile
    required property string key
    required property var card
    readonly property var match: tile.card
    readonly property bool phone: PhonePortrait.active

    signal matchFocused(string id)
    signal matchSelected(string id)

    objectName: "sports-match-" + match.id
    width: phone ? Window.width - 48 : 400
    height: phone ? 286 : 278
    margin: 8
    Accessible.name: match.label || ""
    onFocusGained: tile.matchFocused(match.id)
    onActivated: tile.matchSelected(match.id)

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: Theme.w(tile.highlighted ? 0.12 : 0.06)
        border.width: 1.5
        border.color: Theme.w(0.08)
        FocusRing { anchors.fill: parent; shown: tile.highlighted; tileRadius: 24 }

        Column {
            x: 24
            y: 22
            width: parent.width - 48
            spacing: 14
            Item {
                width: parent.width
                height: 34
                Text {
                    width: parent.width - status.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.match.league || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.t(18, {w: 600})
                    color: Theme.textSecondary
                }
                MatchStatus {
                    id: status
                    anchors.right: parent.right
                    text: tile.match.status || ""
                    lit: tile.match.lit === true
                }
            }
            TeamScore { width: parent.width; team: tile.match.home || ({}) }
            TeamScore { width: parent.width; team: tile.match.away || ({}) }
            Text {
                width: parent.width
                text: tile.match.detail || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.t(19)
                color: Theme.textSecondary
            }
            Text {
                width: parent.width
                text: tile.match.broadcasts || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.t(19, {w: 600})
                color: Theme.textMuted
            }
        }
    }
}
