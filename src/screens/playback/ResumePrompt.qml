import QtQuick
import Quno.Kit

// "Continue where you left off?" over the player; answers 1, 0, or -1 when dismissed.
FocusScope {
    id: dialog
    required property var prompt
    signal answered(int answer)
    focus: true

    Rectangle {
        anchors.fill: parent
        color: Theme.b(0.84)
        MouseArea { anchors.fill: parent; onClicked: dialog.answered(-1) }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 980
        height: body.implicitHeight + 128
        radius: 28
        color: "#141414"
        border.width: 1.5
        border.color: Theme.w(0.08)
        MouseArea { anchors.fill: parent }
        Row {
            id: body
            x: 64
            y: 64
            spacing: 40
            // Through the kit's image (its address rule and cache), the title while there is no picture.
            NetImage {
                objectName: "resume-poster"
                width: 220
                height: 330
                radius: 16
                background: Theme.raised
                url: dialog.prompt.poster
                fallback: dialog.prompt.title
                fit: "cover"
                cacheWidth: 440
            }
            Column {
                width: 980 - 128 - 220 - 40
                spacing: 20
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: dialog.prompt.heading
                    textFormat: Text.PlainText
                    font: Theme.serif(48)
                    color: Theme.text
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: dialog.prompt.line
                    textFormat: Text.PlainText
                    font: Theme.t(26, {w: 600})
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
                    text: dialog.prompt.stoppedAt
                    textFormat: Text.PlainText
                    font: Theme.mono(22)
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
