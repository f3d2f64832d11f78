import QtQuick
import Quno.Kit

// "Watched" over an episode's picture.
Rectangle {
    objectName: "episode-watched"
    readonly property bool phone: PhonePortrait.active
    height: phone ? 26 : 42
    width: row.implicitWidth + (phone ? 16 : 28)
    radius: height / 2
    color: Theme.b(0.78)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        VytIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "check"
            size: parent.parent.phone ? 14 : 22
            color: Theme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Tr.watched
            textFormat: Text.PlainText
            font: Theme.t(parent.parent.phone ? 11 : 18, {w: 700})
            color: Theme.text
        }
    }
}
