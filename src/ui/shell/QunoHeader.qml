import QtQuick
import Quno.Kit
import Quno.Shell

// The header of the television layout: logo, clock and the profile button.
Item {
    id: header
    property ShellFocus shellFocus
    property string initial: ""
    property color avatarColor: Theme.accent
    property color ink: Theme.background
    readonly property alias button: profileButton
    signal activated()

    height: 56

    VytLogo {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        size: 52
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 24
        VytClock {
            anchors.verticalCenter: parent.verticalCenter
            size: 26
        }
        Focusable {
            id: profileButton
            objectName: "perfil-cabecalho"
            width: 56
            height: 56
            revealOnFocus: false
            onActivated: header.activated()
            Keys.onPressed: (event) => {
                if (header.shellFocus && header.shellFocus.profileKey(event.key))
                    event.accepted = true
            }
            scale: highlighted ? 1.15 : 1
            Behavior on scale { NumberAnimation { duration: 160 } }

            Rectangle {
                id: disc
                anchors.fill: parent
                radius: 28
                color: header.avatarColor
                border.width: profileButton.highlighted ? 4 : 0
                border.color: Qt.colorEqual(header.avatarColor, Theme.text) ? Theme.background : Theme.text
                FocusRing {
                    shown: profileButton.highlighted
                    tileRadius: disc.radius
                }
                Text {
                    anchors.centerIn: parent
                    visible: header.initial !== ""
                    text: header.initial.toUpperCase()
                    textFormat: Text.PlainText
                    font: Theme.t(22, {w: 700})
                    color: header.ink
                }
                VytIcon {
                    anchors.centerIn: parent
                    visible: header.initial === ""
                    name: "user"
                    filled: true
                    size: 30
                    color: header.ink
                }
            }
        }
    }
}
