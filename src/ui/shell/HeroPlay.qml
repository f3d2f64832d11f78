import QtQuick
import Quno.Kit

// The yellow play pill; a tap target only, it takes no focus.
Rectangle {
    id: play
    property string label: ""
    signal tapped()
    readonly property bool phone: PhonePortrait.active
    height: phone ? 48 : 62
    width: content.width + 22 + 30
    radius: 31
    color: Theme.accent
    TapHandler { onTapped: play.tapped() }
    Row {
        id: content
        x: 22
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        VytIcon { anchors.verticalCenter: parent.verticalCenter; name: "play"; filled: true; size: play.phone ? 24 : 34; color: Theme.background }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: play.label
            textFormat: Text.PlainText
            color: Theme.background
            font: Theme.t(play.phone ? 16 : 22, {w: 700})
        }
    }
}
