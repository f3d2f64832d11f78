import QtQuick
import Quno.Kit
import Quno.Player
import Quno.Screens.Playback

// The full-screen player. Every decision is the state's; this draws it and
// hands it the viewer's input.
Item {
    id: screen
    required property PlayerScreenState state
    objectName: "player"
    focus: true
    activeFocusOnTab: false

    property var prompt: null
    readonly property bool errorShown: screen.state.hasError
    // Touch: no television and no remote in use; taps then go to the phone gestures.
    readonly property bool touch: !screen.state.tv && !TvKeys.modoControle
    readonly property bool phone: PhonePortrait.active

    Component.onCompleted: screen.state.setUp()
    Component.onDestruction: screen.state.dispose()

    function nodeNamed(name) {
        switch (name) {
        case "player": return screen
        case "play": return screen.phone ? phonePlay : playButton
        case "retry": return retryButton
        case "bar": return screen.phone ? phoneBar : bar
        }
        return null
    }

    Connections {
        target: screen.state
        function onFocusRequested(node) {
            const item = screen.nodeNamed(node)
            if (item) item.forceActiveFocus()
        }
        function onToastRequested(title, text) { toast.show(title, text) }
        function onResumePromptRequested(prompt) { screen.prompt = prompt }
        function onOverlayClosed() {
            screen.prompt = null
            screen.forceActiveFocus()
        }
    }

    Keys.onPressed: (event) => { event.accepted = screen.state.onKey(event.key, screen.activeFocus) }

    Rectangle { anchors.fill: parent; color: "black" }

    PlayerVideo {
        objectName: "player-video"
        anchors.fill: parent
        keeper: screen.state.keeper
        fullscreen: true
        fit: screen.state.fit
        fillColor: "black"
        subtitlePadding: screen.state.subtitleInset(PhonePortrait.active, screen.state.osd)
        subtitlesShown: !screen.errorShown
    }

    MouseArea {
        anchors.fill: parent
        enabled: !screen.touch
        onClicked: screen.state.tap()
    }

    PhoneGestures {
        objectName: "phone-gestures"
        anchors.fill: parent
        visible: screen.touch && !screen.errorShown
        enabled: visible
        levels: screen.state.phone
        seekStep: 10
        onTapped: screen.state.tap()
        onSeek: (seconds) => screen.state.nudge(seconds, false)
        onPinched: (outwards) => screen.state.pinch(outwards)
    }

    // Spinner while buffering (and while the stream opens).
    Item {
        id: spinner
        anchors.centerIn: parent
        width: 96
        height: 96
        visible: (screen.state.buffering || !screen.state.ready) && !screen.errorShown
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 8
            border.color: Theme.w(0.18)
        }
        Rectangle {
            width: 20
            height: 20
            radius: 10
            color: Theme.accent
            x: parent.width / 2 - 10
            y: -6
        }
        RotationAnimation on rotation {
            running: spinner.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }

    // The error view.
    Flickable {
        anchors.fill: parent
        visible: screen.errorShown
        contentHeight: Math.max(height, errorColumn.implicitHeight + 96)
        clip: true
        interactive: contentHeight > height
        Column {
            id: errorColumn
            width: Math.min(1100, screen.width - 96)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(48, (screen.height - implicitHeight) / 2)
            spacing: 24
            Glyph {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "warning"
                font: Theme.t(56)
                color: Theme.accent
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screen.state.errorText
                textFormat: Text.PlainText
                font: Theme.serif(screen.phone ? 40 : 60)
                color: Theme.text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.state.title
                textFormat: Text.PlainText
                font: Theme.mono(24)
                color: Theme.textSecondary
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: text.length > 0
                text: screen.state.errorHint
                textFormat: Text.PlainText
                font: Theme.t(26)
                color: Theme.textMuted
            }
            Flow {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, retryButton.width + backButton.width + spacing)
                spacing: 20
                WideButton {
                    id: retryButton
                    objectName: "retry"
                    label: Tr.retry
                    icon: "refresh"
                    width: implicitWidth
                    onTriggered: screen.state.manualRetry()
                }
                WideButton {
                    id: backButton
                    label: Tr.fl_back
                    width: implicitWidth
                    onTriggered: screen.state.handleBack()
                }
            }
        }
    }

    // The on-screen controls.
    Item {
        id: osd
        anchors.fill: parent
        readonly property bool shown: screen.state.osd && !screen.errorShown
        opacity: shown ? 1 : 0
        enabled: shown
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 160 } }

        Rectangle {
            anchors.top: parent.top
            width: parent.width
            height: 300
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.k(0.7) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 440
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Theme.k(0.8) }
            }
        }

        Item {
            visible: !screen.phone
            x: 96
            y: 60
            width: parent.width - 192
            height: 72
            Row {
                width: parent.width - clock.width - 28
                spacing: 28
                Rectangle {
                    width: 72
                    height: 72
                    radius: 36
                    color: Theme.w(0.14)
                    Glyph {
                        anchors.centerIn: parent
                        name: "back"
                        font: Theme.t(30, {w: 700})
                        color: Theme.text
                    }
                    MouseArea { anchors.fill: parent; onClicked: screen.state.handleBack() }
                }
                Column {
                    width: parent.width - 72 - 28
                    Text {
                        width: parent.width
                        text: screen.state.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.t(40, {w: 700})
                        color: Theme.text
                    }
                    Text {
                        width: parent.width
                        visible: text.length > 0
                        text: screen.state.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.mono(24)
                        color: Theme.textSecondary
                    }
                }
            }
            VytClock {
                id: clock
                objectName: "player-clock"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        FocusScope {
            id: bottom
            visible: !screen.phone
            enabled: visible
            x: 96
            width: parent.width - 192
            height: 200
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 56

            Item {
                id: timeLine
                width: parent.width
                height: 32
                Text {
                    text: screen.state.ready ? DateText.clockText(screen.state.positionMs) : "--:--"
                    textFormat: Text.PlainText
                    font: Theme.mono(24)
                    color: Theme.text
                }
                Text {
                    anchors.right: parent.right
                    text: screen.state.durationMs >= 1 ? DateText.clockText(screen.state.durationMs) : "--:--"
                    textFormat: Text.PlainText
                    font: Theme.mono(24)
                    color: Theme.textSecondary
                }
            }
            ProgressBar {
                id: bar
                objectName: "player-bar"
                anchors.top: timeLine.bottom
                anchors.topMargin: 8
                width: parent.width
                fraction: screen.state.progress
                onNudge: (seconds) => screen.state.nudge(seconds, true)
                onScrub: (fraction) => screen.state.scrub(fraction)
                onScrubEnd: screen.state.scrubEnd()
            }
            Item {
                anchors.top: bar.bottom
                anchors.topMargin: 20
                width: parent.width
                height: 96
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16
                    PillCtl {
                        objectName: "player-resolution"
                        visible: screen.state.resolutionPill
                        icon: "film"
                        label: screen.state.resolutionText
                        onTriggered: screen.state.openTracks("resolution")
                    }
                    PillCtl {
                        objectName: "player-subtitles"
                        icon: "subtitles"
                        label: Tr.subtitles
                        onTriggered: screen.state.openTracks("subtitles")
                    }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 28
                    RoundCtl {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "back30"
                        onTriggered: screen.state.nudge(-30, true)
                    }
                    RoundCtl {
                        id: playButton
                        objectName: "play"
                        anchors.verticalCenter: parent.verticalCenter
                        primary: true
                        icon: screen.state.playing ? "pause" : "play"
                        onTriggered: screen.state.togglePlay()
                    }
                    RoundCtl {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "fwd30"
                        onTriggered: screen.state.nudge(30, true)
                    }
                    RoundCtl {
                        objectName: "player-next"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: screen.state.hasNextLookup
                        icon: "next"
                        onTriggered: screen.state.skipToNext()
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16
                    PillCtl {
                        objectName: "player-audio"
                        icon: "audio"
                        label: Tr.audio
                        onTriggered: screen.state.openTracks("audio")
                    }
                    PillCtl {
                        objectName: "player-fit"
                        icon: "expand"
                        label: Tr["fl_fit_" + ["original", "zoom", "stretch"][screen.state.fit]]
                        onTriggered: screen.state.cycleFit()
                    }
                }
            }
        }

        // On a phone in portrait: one column, 16 from every edge.
        Item {
            id: phoneOsd
            objectName: "player-phone-controls"
            visible: screen.phone
            enabled: visible
            x: 16
            y: 16
            width: parent.width - 32
            height: parent.height - 32
            readonly property real bottomHeight: phoneBottom.height

            Row {
                width: parent.width
                spacing: 12
                IconBtn {
                    objectName: "player-phone-back"
                    icon: "back"
                    size: 48
                    Accessible.name: Tr.fl_back
                    onPressed: screen.state.handleBack()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 48 - 12
                    text: screen.state.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: Theme.t(22, {w: 700})
                    color: Theme.text
                }
            }

            FocusScope {
                id: phoneBottom
                width: parent.width
                height: phoneColumn.implicitHeight
                anchors.bottom: parent.bottom
                Column {
                    id: phoneColumn
                    width: parent.width
                    spacing: 14
                    Item {
                        width: parent.width
                        height: 24
                        Text {
                            text: DateText.clockText(screen.state.positionMs)
                            textFormat: Text.PlainText
                            font: Theme.mono(18)
                            color: Theme.text
                        }
                        Text {
                            anchors.right: parent.right
                            text: DateText.clockText(screen.state.durationMs)
                            textFormat: Text.PlainText
                            font: Theme.mono(18)
                            color: Theme.textSecondary
                        }
                    }
                    ProgressBar {
                        id: phoneBar
                        objectName: "player-bar"
                        width: parent.width
                        fraction: screen.state.progress
                        onNudge: (seconds) => screen.state.nudge(seconds, true)
                        onScrub: (fraction) => screen.state.scrub(fraction)
                        onScrubEnd: screen.state.scrubEnd()
                    }
                    Flow {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(parent.width, implicitRowWidth)
                        readonly property real implicitRowWidth: {
                            let w = 0, n = 0
                            for (let i = 0; i < children.length; ++i)
                                if (children[i].visible) { w += children[i].width; ++n }
                            return w + Math.max(0, n - 1) * spacing
                        }
                        spacing: 12
                        RoundCtl {
                            icon: "back30"
                            y: (phonePlay.height - height) / 2
                            onTriggered: screen.state.nudge(-30, true)
                        }
                        RoundCtl {
                            id: phonePlay
                            objectName: "play"
                            primary: true
                            icon: screen.state.playing ? "pause" : "play"
                            onTriggered: screen.state.togglePlay()
                        }
                        RoundCtl {
                            icon: "fwd30"
                            onTriggered: screen.state.nudge(30, true)
                        }
                        RoundCtl {
                            objectName: "player-next"
                            visible: screen.state.hasNextLookup
                            icon: "next"
                            onTriggered: screen.state.skipToNext()
                        }
                    }
                    Flow {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(parent.width, implicitRowWidth)
                        readonly property real implicitRowWidth: {
                            let w = 0, n = 0
                            for (let i = 0; i < children.length; ++i)
                                if (children[i].visible) { w += children[i].width; ++n }
                            return w + Math.max(0, n - 1) * spacing
                        }
                        spacing: 10
                        PillCtl {
                            objectName: "player-resolution"
                            visible: screen.state.resolutionPill
                            icon: "film"
                            label: screen.state.resolutionText
                            onTriggered: screen.state.openTracks("resolution")
                        }
                        PillCtl {
                            objectName: "player-subtitles"
                            icon: "subtitles"
                            label: Tr.subtitles
                            onTriggered: screen.state.openTracks("subtitles")
                        }
                        PillCtl {
                            objectName: "player-audio"
                            icon: "audio"
                            label: Tr.audio
                            onTriggered: screen.state.openTracks("audio")
                        }
                        PillCtl {
                            objectName: "player-fit"
                            icon: "expand"
                            label: Tr["fl_fit_" + ["original", "zoom", "stretch"][screen.state.fit]]
                            onTriggered: screen.state.cycleFit()
                        }
                    }
                }
            }
        }
    }

    // The next-episode card; on a phone in portrait across the screen, above the controls.
    Loader {
        id: cardSlot
        active: screen.state.nextLeft >= 0
        anchors.right: parent.right
        anchors.rightMargin: screen.phone ? 16 : 72
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screen.phone ? (screen.state.osd ? phoneOsd.bottomHeight + 40 : 16)
                                           : (screen.state.osd ? 276 : 72)
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 160 } }
        sourceComponent: NextUpCard {
            maxWidth: screen.width - 32
            secondsLeft: Math.max(0, screen.state.nextLeft)
            title: screen.state.nextTitle
            holdsFocus: !screen.state.osd
            onWatch: screen.state.watchNext()
            onDecline: screen.state.declineNext()
            onShowControls: screen.state.showControls()
        }
    }

    // The resume prompt.
    Loader {
        anchors.fill: parent
        active: screen.prompt !== null
        sourceComponent: ResumePrompt {
            prompt: screen.prompt
            onAnswered: (answer) => {
                screen.prompt = null
                screen.forceActiveFocus()
                screen.state.answerResume(answer)
            }
        }
    }

    // The toast.
    Rectangle {
        id: toast
        property string title
        property string text
        function show(title, text) {
            toast.title = title
            toast.text = text
            toast.visible = true
            toastTimer.restart()
        }
        visible: false
        width: 720
        height: toastColumn.implicitHeight + 48
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 64
        radius: 20
        color: "#141414"
        border.width: 1.5
        border.color: Theme.w(0.1)
        Timer { id: toastTimer; interval: 4000; onTriggered: toast.visible = false }
        Column {
            id: toastColumn
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 4
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: toast.title
                textFormat: Text.PlainText
                font: Theme.t(26, {w: 700})
                color: Theme.text
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                visible: text.length > 0
                text: toast.text
                textFormat: Text.PlainText
                font: Theme.t(24, {w: 600})
                color: "#B5B5B5"
            }
        }
    }
}
