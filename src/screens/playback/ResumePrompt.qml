import QtQuick
import Quno.Kit

// "Continue where you left off?" over the player; answers 1, 0, or -1 when dismissed.
FocusScope {
    id: dialog
    required property var prompt
    signal answered(int answer)
    focus: true

    // On a phone in portrait the poster sits smaller, centred above the rest.
    readonly property bool phone: PhonePortrait.active
    readonly property real boxWidth: phone ? Math.min(980, width - 32) : 980
    readonly property real pad: phone ? 24 : 64

    Rectangle {
        anchors.fill: parent
        color: Theme.b(0.84)
        MouseArea { anchors.fill: parent; onClicked: dialog.answered(-1) }
    }
    Rectangle {
        anchors.centerIn: parent
        width: dialog.boxWidth
        height: Math.min(dialog.height - 32, body.implicitHeight + 2 * dialog.pad)
        radius: 28
        color: "#141414"
        border.width: 1.5
        border.color: Theme.w(0.08)
        MouseArea { anchors.fill: parent }
        Grid {
            id: body
            x: dialog.pad
            y: dialog.pad
            columns: dialog.phone ? 1 : 2
            spacing: dialog.phone ? 16 : 40
            horizontalItemAlignment: Grid.AlignHCenter
            // Through the kit's image (its address rule and cache), the title while there is no picture.
            NetImage {
                objectName: "resume-poster"
                width: dialog.phone ? 120 : 220
                height: dialog.phone ? 180 : 330
                radius: 16
                background: Theme.raised
                url: dialog.prompt.poster
                fallback: dialog.prompt.title
                fit: "cover"
                cacheWidth: 440
            }
            Column {
                width: dialog.phone ? dialog.boxWidth - 2 * dialog.pad : 980 - 128 - 220 - 40
                spacing: dialog.phone ? 14 : 20
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: dialog.prompt.heading
                    textFormat: Text.PlainText
                    font: Theme.serif(dialog.phone ? 26 : 48)
                    color: Theme.text
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: dialog.prompt.line
                    textFormat: Text.PlainText
                    font: Theme.t(dialog.phone ? 20 : 26, {w: 600})
                    color: Theme.textSecondary
                }
                Rectangle {
                    width: parent.width
                    height: 8
                    radius: 4
                    color: Theme.w(0.2)
                    Rectangle {
                        width: parent.width * dialog.prompt.progress
                        height: parent.height
                        radius: 4
                        color: Theme.accent
                    }
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: dialog.prompt.stoppedAt
                    textFormat: Text.PlainText
                    font: Theme.mono(dialog.phone ? 13 : 22)
                    color: Theme.textMuted
                }
                WideButton {
                    id: resumeButton
                    objectName: "resume"
                    width: parent.width
                    label: dialog.prompt.resumeLabel
                    icon: "play"
                    focus: true
                    onTriggered: dialog.answered(1)
                    KeyNavigation.down: overButton
                }
                WideButton {
                    id: overButton
                    objectName: "start-over"
                    width: parent.width
                    label: dialog.prompt.startOverLabel
                    icon: "restart"
                    onTriggered: dialog.answered(0)
                    KeyNavigation.up: resumeButton
                }
            }
        }
    }
    Component.onCompleted: resumeButton.forceActiveFocus()
}
