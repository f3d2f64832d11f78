import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Epg

// The programme guide of one channel. Wide: the days, the day's programmes
// and the focused programme's details side by side. Narrow: one column with
// the days as pills. Back closes it (the page route's own Back).
Item {
    id: page
    objectName: "epg"
    property EpgScreenState state

    readonly property bool phone: PhonePortrait.active
    readonly property bool wide: width >= 1200
    readonly property real detailWidth: Math.max(420, Math.min(592, 0.308 * width))
    readonly property var detail: state ? state.detail : ({})
    readonly property bool hasDetail: detail.title !== undefined

    Component.onDestruction: if (state) state.dispose()

    // Each layout is made only when it is shown, over a few frames, so that
    // opening the screen never holds the loop for long.
    Loader {
        anchors.fill: parent
        active: page.wide
        asynchronous: true
        sourceComponent: wideLayout
    }
    Loader {
        anchors.fill: parent
        active: !page.wide
        asynchronous: true
        sourceComponent: narrowLayout
    }

    // ---- wide ----
    Component {
    id: wideLayout
    Item {
        id: wideRoot
        // Each day keeps where its list stood; a day shown the first time
        // opens with the programme on now third from the top.
        property int shownDay: -1
        Connections {
            target: page.state
            function onChanged() { wideRoot.showDay() }
        }
        Component.onCompleted: showDay()
        function showDay() {
            const st = page.state
            if (!st || st.loading || st.empty) return
            if (shownDay >= 0 && shownDay !== st.day) st.keepScroll(shownDay, programmeList.contentY)
            shownDay = st.day
            programmeList.positionViewAtBeginning()
            programmeList.contentY = st.scrollFor(st.day)
        }


        Row {
            x: 72
            y: 44
            width: page.width - 144
            spacing: 24
            NetImage {
                width: 72
                height: 72
                radius: 16
                url: page.state ? page.state.channelIcon : ""
                fallback: page.state ? page.state.initials : ""
                fit: "contain"
                background: Theme.w(0.06)
            }
            Column {
                width: parent.width - 72 - 24 - clock.width - 24
                spacing: 10
                Kicker {
                    icon: "calendar"
                    text: page.state ? page.state.kicker : ""
                    maxWidth: parent.width
                }
                Text {
                    objectName: "epg-channel"
                    width: parent.width
                    text: page.state ? page.state.channelName : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.serif(64)
                    color: Theme.text
                }
            }
            VytClock { id: clock }
        }

        LoadingLine {
            x: 72
            y: 176
            visible: page.state && page.state.loading
        }
        Text {
            objectName: "epg-empty"
            x: 72
            y: 176
            visible: page.state && page.state.empty
            text: Tr.no_epg
            textFormat: Text.PlainText
            font: Theme.t(28)
            color: Theme.textSecondary
        }

        readonly property bool ready: page.state !== null && !page.state.loading && !page.state.empty
        // Made a few rows per frame: each day row draws a shadow of its own.
        Loader {
            x: 72
            y: 176
            width: 300
            height: page.height - y - 40
            active: wideRoot.ready
            asynchronous: true
            sourceComponent: ListView {
                id: dayList
                objectName: "epg-days"
                spacing: 4
                clip: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: page.state ? page.state.days : []
                delegate: V2Item {
                    required property var modelData
                    required property int index
                    objectName: "epg-day-" + index
                    width: dayList.width
                    title: modelData.label
                    value: modelData.ddmm
                    selected: page.state && page.state.day === index
                    onTap: page.state.selectDay(index)
                }
            }
        }

        ListView {
            id: programmeList
            objectName: "day-" + (page.state ? page.state.day : 0)
            x: 404
            y: 176
            width: page.width - 72 - page.detailWidth - 32 - 404
            height: page.height - y - 40
            visible: wideRoot.ready
            clip: true
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: page.wide && page.state ? page.state.programmes : null
            delegate: ProgrammeRow {
                width: programmeList.width
                autofocus: page.wide && index === page.state.focusRow
                onRowFocused: (i) => page.state.focusProgramme(i)
                onRowSelected: (i) => page.state.open(i, page)
            }
        }

        Rectangle {
            objectName: "epg-detail"
            x: page.width - 72 - width
            y: 176
            width: page.detailWidth
            height: page.height - y - 72
            visible: wideRoot.ready && page.hasDetail
            color: "#141414"
            border.width: 1.5
            border.color: Theme.w(0.08)
            radius: 24
            clip: true

            Column {
                x: 48
                y: 48
                width: parent.width - 96
                height: parent.height - 96
                spacing: 0
                Text {
                    id: detailTitle
                    width: parent.width
                    text: page.detail.title || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                    font: Theme.serif(52)
                    color: Theme.text
                }
                Item { width: 1; height: 16 }
                Text {
                    width: parent.width
                    text: page.detail.line || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: Theme.mono(20)
                    color: Theme.textSecondary
                }
                Item { width: 1; height: 32 }
                Text {
                    id: detailText
                    width: parent.width
                    height: Math.max(0, parent.height - y - (replayPart.visible ? replayPart.height : 0))
                    text: page.detail.description || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    font: Theme.t(22)
                    color: Theme.textMuted
                    clip: true
                    // Fades out at the bottom.
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: Math.min(60, parent.height)
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#00141414" }
                            GradientStop { position: 1; color: "#FF141414" }
                        }
                    }
                }
                Column {
                    id: replayPart
                    objectName: "epg-until"
                    visible: page.detail.replayable === true
                    width: parent.width
                    spacing: 28
                    Rectangle { width: parent.width; height: 1; color: Theme.w(0.1) }
                    Row {
                        spacing: 14
                        VytIcon { name: "replay"; size: 28; color: Theme.accent }
                        Text {
                            text: page.detail.until || ""
                            textFormat: Text.PlainText
                            font: Theme.t(22, {w: 600})
                            color: Theme.text
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }

    }

    // ---- narrow ----
    Component {
    id: narrowLayout
    Flickable {
        contentWidth: width
        contentHeight: narrowColumn.height + narrowColumn.y + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: narrowColumn
            x: page.phone ? 16 : 40
            y: page.phone ? 72 : 44
            width: page.width - 2 * x
            spacing: 0

            Kicker { icon: "calendar"; text: Tr.programme_title; maxWidth: parent.width }
            Item { width: 1; height: 16 }
            Text {
                width: parent.width
                text: page.state ? page.state.channelName : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Theme.serif(56)
                color: Theme.text
            }
            Item { width: 1; height: 24 }
            LoadingLine { visible: page.state && page.state.loading }
            Text {
                visible: page.state && page.state.empty
                width: parent.width
                text: Tr.no_epg
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Theme.t(22)
                color: Theme.textSecondary
            }
            Flow {
                visible: page.state && !page.state.loading && !page.state.empty
                width: parent.width
                spacing: 12
                Repeater {
                    model: page.wide || !page.state ? [] : page.state.days
                    V2Pill {
                        required property var modelData
                        required property int index
                        objectName: "epg-pill-" + index
                        text: modelData.label + " " + modelData.ddmm
                        selected: page.state.day === index
                        onTap: page.state.selectDay(index)
                    }
                }
            }
            Item { width: 1; height: 24 }
            Repeater {
                model: page.wide || !page.state ? null : page.state.programmes
                ProgrammeRow {
                    width: narrowColumn.width
                    phone: page.phone
                    autofocus: !page.wide && index === page.state.focusRow
                    onRowFocused: (i) => page.state.focusProgramme(i)
                    onRowSelected: (i) => page.state.open(i, page)
                }
            }
            Column {
                visible: page.hasDetail
                width: parent.width
                spacing: 0
                Item { width: 1; height: 28 }
                Text {
                    width: parent.width
                    text: page.detail.title || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: Theme.serif(44)
                    color: Theme.text
                }
                Item { width: 1; height: 16 }
                Text {
                    width: parent.width
                    text: page.detail.description || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: Theme.t(20)
                    color: Theme.textMuted
                }
                Item { width: 1; height: 20; visible: watch.visible }
                V2Button {
                    id: watch
                    objectName: "epg-watch"
                    visible: page.detail.replayable === true
                    label: Tr.watch
                    icon: "replay"
                    onPressed: page.state.openDetail(page)
                }
            }
        }
    }
}
}
