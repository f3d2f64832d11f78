import QtQuick
import Quno.Kit

// A team's logo, name and score; the score of the leading team in yellow.
Row {
    id: root
    property var team: ({})
    property bool large: false
    readonly property bool phone: PhonePortrait.active
    readonly property real logoSize: large ? (phone ? 42 : 64) : 36

    spacing: large ? 20 : 14

    NetImage {
        anchors.verticalCenter: parent.verticalCenter
        width: root.logoSize
        height: root.logoSize
        radius: root.logoSize / 2
        url: root.team.logo || ""
        fallback: root.team.initials || ""
        fit: "contain"
        fontSize: root.logoSize / 3
        background: Theme.w(0.08)
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - root.logoSize - score.width - 2 * root.spacing
        text: root.team.name || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        wrapMode: root.large && root.phone ? Text.WordWrap : Text.NoWrap
        maximumLineCount: root.large && root.phone ? 2 : 1
        font: root.large ? Theme.serif(root.phone ? 34 : 64) : Theme.t(24, {w: 700})
        color: Theme.text
    }
    Text {
        id: score
        anchors.verticalCenter: parent.verticalCenter
        text: root.team.score || "–"
        textFormat: Text.PlainText
        font: Theme.t(root.large ? (root.phone ? 38 : 68) : 30, {w: 700, tabular: true})
        color: root.team.lead === true ? "#FFE000" : "#F2F2F2"
    }
}
