import QtQuick
import Quno.Kit
import Quno.Player
import Quno.Shell
import Quno.Screens.Live

// The live TV screen: the browse page beside the video stage, and the stage
// across the whole screen with its on-screen display. Every decision is the
// state's; this draws it and hands it the viewer's input.
Item {
    id: screen
    required property LiveScreenState state
    property var groupKey
    objectName: "live"
    focus: true

    readonly property real s: Math.max(0.62, Math.min(1.0, height / 1080))
    readonly property bool full: screen.state.fullscreen
    readonly property var stage: screen.state.stage
    readonly property var osd: screen.state.osd
    // On a phone held upright the stage spans the top and the page scrolls below it.
    readonly property bool phone: PhonePortrait.active
    readonly property real stageW: phone ? width - 32 : 648 * s
    readonly property real stageLeft: phone ? 16 : width - 96 - stageW

    Component.onCompleted: screen.state.setUp()
    Component.onDestruction: screen.state.dispose()

    function chipItem(key) {
        for (let i = 0; i < chipRepeater.count; ++i) {
            const it = chipRepeater.itemAt(i)
            if (it && it.chipKey === key) return it
        }
        return null
    }
    function focusSomething() {
        const item = screen.Window.activeFocusItem
        if (!item || item === keyNode || item === screen) {
            const chip = chipRepeater.count > 0 ? chipRepeater.itemAt(0) : null
            if (chip) chip.forceActiveFocus()
            else searchField.forceActiveFocus()
        }
    }
    function inTextField(item) {
        while (item) {
            if (item.objectName === "live-search" || item.objectName === "live-cat-filter") return true
            item = item.parent
        }
        return false
    }
    function rowIndexOf(item) {
        while (item) {
            if (item.rowIndex !== undefined && item.isChannelRow) return item.rowIndex
            item = item.parent
        }
        return -1
    }

    Connections {
        target: screen.state
        function onFocusRowRequested(index, y) {
            list.contentY = Math.max(0, Math.min(y, Math.max(0, list.contentHeight - list.height)))
            const row = list.itemAtIndex(index)
            if (row) row.forceActiveFocus()
            else screen.focusSomething()
        }
        function onScrollListRequested(y) {
            list.contentY = Math.max(0, Math.min(y, Math.max(0, list.contentHeight - list.height)))
        }
        function onFocusChipRequested(key) {
            // Chips that came in since the last frame are placed before the row scrolls to one.
            chipLine.forceLayout()
            const chip = screen.chipItem(key) || (chipRepeater.count > 0 ? chipRepeater.itemAt(0) : null)
            if (chip) chip.forceActiveFocus()
            else screen.focusSomething()
        }
        function onFocusSomethingRequested() { screen.focusSomething() }
        function onFocusKeyNodeRequested() { keyNode.forceActiveFocus() }
        function onToastRequested(title, text) { Dialogs.toast(title, text) }
    }
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            screen.state.focusChanged(screen.rowIndexOf(screen.Window.activeFocusItem))
        }
    }

    // The screen-wide key handler: keys of every focused element pass here last.
    Keys.onPressed: (event) => {
        if (event.isAutoRepeat && event.key === Qt.Key_MediaStop) return
        event.accepted = screen.state.onKey(event.key, screen.inTextField(screen.Window.activeFocusItem))
    }
    FocusScope {
        id: keyNode
        objectName: "live-keys"
        activeFocusOnTab: false
    }

    // ---------------------------------------------------------------- browse page
    Rectangle { anchors.fill: parent; color: Theme.background }

    // The section frame (side navigation and header) behind the page.
    Loader {
        anchors.fill: parent
        enabled: !screen.full
        visible: !screen.full
        source: "qrc:/Quno/Shell/SectionScaffold.qml"
        onLoaded: item.section = 2  // the live section
    }
    // Built underneath in full screen, but neither drawn nor focused there.
    Item {
        id: page
        anchors.fill: parent
        enabled: !screen.full && !screen.phone
        visible: enabled

        // The info panel.
        Column {
            id: heroInfo
            objectName: "live-info"
            x: 180
            y: 128 * screen.s
            width: Math.max(200, screen.stageLeft - 40 - 180)
            spacing: 12 * screen.s
            readonly property var info: screen.state.info
            visible: info.shown === true
            // Room above the chip row, and what the column takes without the
            // description: the description is what gives way when the panel
            // is narrow.
            readonly property real room: 604 * screen.s - 24 - y
            readonly property real restHeight: {
                let h = 0, n = 0
                for (let i = 0; i < children.length; ++i) {
                    const c = children[i]
                    if (c === description || !c.visible) continue
                    h += c.height
                    ++n
                }
                return h + Math.max(0, n - 1) * spacing
            }
            Kicker { text: heroInfo.info.kicker || ""; liveDot: true; maxWidth: heroInfo.width }
            Text {
                width: parent.width
                text: heroInfo.info.title || ""
                textFormat: Text.PlainText
                font: Theme.serif((heroInfo.info.longTitle ? 72 : 96) * screen.s)
                color: Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            LoadingLine { visible: heroInfo.info.loading === true }
            Text {
                visible: !heroInfo.info.hasNow && !heroInfo.info.loading
                text: heroInfo.info.status || ""
                textFormat: Text.PlainText
                font: Theme.t(22)
                color: Theme.textSecondary
            }
            HeroMeta {
                visible: heroInfo.info.hasNow === true
                width: parent.width
                facts: heroInfo.info.meta || []
            }
            Text {
                id: description
                visible: heroInfo.info.hasNow === true && (heroInfo.info.description || "") !== "" && screen.s > 0.9
                         && heroInfo.restHeight + heroInfo.spacing + implicitHeight <= heroInfo.room
                width: Math.min(780, parent.width)
                text: heroInfo.info.description || ""
                textFormat: Text.PlainText
                font: Theme.t(22)
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { width: 1; height: 8 * screen.s }
            Flow {
                width: parent.width
                spacing: 14
                V2Button {
                    objectName: "live-watch"
                    label: heroInfo.info.watchLabel || ""
                    icon: "play"
                    primary: true
                    onPressed: screen.state.watchLive()
                }
                RoundBtn {
                    objectName: "live-programme"
                    icon: "calendar"
                    label: heroInfo.info.programmeLabel || ""
                    onPressed: screen.state.openGuide(screen)
                }
                RoundBtn {
                    objectName: "live-fav"
                    icon: "star"
                    filled: heroInfo.info.favourite === true
                    label: heroInfo.info.favLabel || ""
                    onPressed: screen.state.toggleFavourite(false)
                }
                HeroProgress {
                    visible: heroInfo.info.hasNow === true
                    fraction: heroInfo.info.progress || 0
                    caption: heroInfo.info.left || ""
                }
            }
        }

        // The chip row.
        Flickable {
            id: chipRow
            objectName: "live-chips"
            x: 120
            y: 604 * screen.s
            width: screen.width - 120
            height: 68
            contentWidth: chipLine.width + 60 + 96
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chipLine
                x: 60
                spacing: 12
                anchors.verticalCenter: parent.verticalCenter
                V2Search {
                    id: searchField
                    objectName: "live-search"
                    width: 330
                    boxHeight: 60
                    fontSize: 24
                    hint: Tr.search_channel
                    onEdited: (t) => screen.state.searchEdited(t)
                    onSubmitted: (t) => screen.state.runSearch(t)
                }
                V2Search {
                    objectName: "live-cat-filter"
                    width: 300
                    boxHeight: 60
                    fontSize: 24
                    hint: Tr.search_category
                    onEdited: (t) => screen.state.setCategoryFilter(t)
                }
                Rectangle { width: 2; height: 40; color: Theme.w(0.12); anchors.verticalCenter: parent.verticalCenter }
                Repeater {
                    id: chipRepeater
                    model: screen.state.chipModel
                    V2Pill {
                        required property string chipKey
                        required property string chipLabel
                        required property string chipIcon
                        required property bool chipAdult
                        objectName: "cat-" + chipKey
                        text: chipLabel
                        icon: chipIcon
                        selected: chipKey === screen.state.catKey
                        autofocus: screen.state.autofocusChip && selected
                        onFocusGained: screen.state.focusCat(chipKey, chipAdult)
                        onTap: screen.state.selectCat(chipKey, chipAdult)
                        Keys.onPressed: (event) => { event.accepted = screen.state.catsKey(event.key) }
                    }
                }
            }
        }

        // The channel area.
        Item {
            id: area
            objectName: "live-area"
            x: 0
            y: 604 * screen.s + 72
            width: screen.width
            height: screen.height - y
            onWidthChanged: screen.state.areaWidth = width
            Component.onCompleted: screen.state.areaWidth = width

            Text {
                x: 180
                width: 260
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: screen.state.listTitle + "  " + screen.state.header
                textFormat: Text.PlainText
                font: Theme.t(20, { w: 700 })
                color: Theme.textSecondary
                elide: Text.ElideRight
            }
            // The time ruler.
            Repeater {
                model: screen.state.ruler
                Item {
                    required property var modelData
                    objectName: modelData.now === true ? "ruler-now" : "ruler-tick"
                    x: modelData.x
                    y: 0
                    visible: modelData.now !== true || modelData.shown
                    Rectangle { visible: modelData.now !== true; width: 1.5; height: 22; y: 9; color: Theme.w(0.3) }
                    Text {
                        visible: modelData.now !== true
                        x: 10
                        y: 8
                        text: modelData.text || ""
                        textFormat: Text.PlainText
                        font: Theme.mono(20)
                        color: Theme.textSecondary
                    }
                    Rectangle { visible: modelData.now === true; x: -7; y: 23; width: 14; height: 14; radius: 7; color: "#FFE000" }
                    Rectangle { visible: modelData.now === true; x: -1; y: 30; width: 2; height: area.height - 30; color: "#FFE000" }
                }
            }
            Text {
                x: 180
                y: 64
                visible: screen.state.listCount === 0 && screen.state.hasCatalog
                text: screen.state.emptyText
                textFormat: Text.PlainText
                font: Theme.t(24)
                color: Theme.textSecondary
            }
            ListView {
                id: list
                objectName: "live-list"
                y: 48
                width: parent.width
                height: parent.height - 48
                clip: true
                keyNavigationEnabled: false
                leftMargin: 0
                topMargin: 4
                bottomMargin: 40
                cacheBuffer: 288
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                model: screen.state.channels
                readonly property string key: screen.state.listKey
                onKeyChanged: contentY = -topMargin
                delegate: ChannelRow {
                    state: screen.state
                    width: list.width
                    onRowFocused: (i) => screen.state.rowGainedFocus(i)
                    onRowSelected: (i) => screen.state.activateRow(i)
                    onNavKey: (event) => {
                        if (event.key === Qt.Key_Down && rowIndex < list.count - 1) {
                            const next = list.itemAtIndex(rowIndex + 1)
                            list.positionViewAtIndex(rowIndex + 1, ListView.Contain)
                            const n = list.itemAtIndex(rowIndex + 1)
                            if (n) { n.forceActiveFocus(); event.accepted = true; return }
                        }
                        if (event.key === Qt.Key_Up && rowIndex > 0) {
                            list.positionViewAtIndex(rowIndex - 1, ListView.Contain)
                            const p = list.itemAtIndex(rowIndex - 1)
                            if (p) { p.forceActiveFocus(); event.accepted = true; return }
                        }
                        event.accepted = screen.state.channelsKey(event.key, rowIndex, list.height)
                    }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        // Between the phone's top bar and its tabs.
        anchors.topMargin: 64
        anchors.bottomMargin: 64
        active: screen.phone
        enabled: !screen.full
        visible: !screen.full
        sourceComponent: LivePhonePage { state: screen.state }
    }

    // ---------------------------------------------------------------- video stage
    Rectangle {
        id: stageBox
        objectName: "live-stage"
        x: screen.full ? 0 : screen.stageLeft
        y: screen.full ? 0 : screen.phone ? 80 : 136 * screen.s
        width: screen.full ? screen.width : screen.stageW
        height: screen.full ? screen.height : 364 * screen.stageW / 648
        radius: screen.full ? 0 : 20
        color: screen.full ? "black" : "#1c1c1e"
        border.width: screen.full ? 0 : 1
        border.color: Theme.w(0.10)
        clip: true

        PlayerVideo {
            objectName: "live-video"
            anchors.fill: parent
            visible: screen.stage.tuned === true
            keeper: screen.state.keeper
            fullscreen: screen.full
            fit: screen.stage.fit
            fillColor: "transparent"
            subtitlePadding: screen.state.subtitlePadding(screen.full, PhonePortrait.active, screen.state.osdShown)
            subtitlesShown: screen.stage.error !== true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: screen.state.tapStage()
        }
        V2Spinner {
            anchors.centerIn: parent
            size: 64
            visible: screen.stage.spinner === true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height / 2 + parent.height * 0.21
            visible: (screen.stage.reconnect || "") !== ""
            text: screen.stage.reconnect || ""
            textFormat: Text.PlainText
            font: Theme.t(screen.full ? 28 : 22)
            color: Theme.text
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - (screen.full ? 192 : 64)
            spacing: 12
            visible: screen.stage.error === true
            VytIcon { name: "warning"; size: 48; color: Theme.accent; anchors.horizontalCenter: parent.horizontalCenter }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.stage.errorTitle || ""
                textFormat: Text.PlainText
                font: screen.full ? Theme.serif(52) : Theme.t(24, { w: 700 })
                color: Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.stage.retryHint || ""
                textFormat: Text.PlainText
                font: Theme.t(20)
                color: Theme.textSecondary
            }
        }
        Text {
            anchors.centerIn: parent
            visible: screen.stage.hasChannel !== true
            text: screen.stage.liveText || ""
            textFormat: Text.PlainText
            font: Theme.serif(48)
            color: Theme.textSecondary
        }
        // The preview's overlay.
        Item {
            anchors.fill: parent
            visible: !screen.full && screen.stage.hasChannel === true
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.height * 0.45
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Theme.k(0.8) }
                }
            }
            Row {
                x: 16; y: 16; spacing: 8
                V2Badge { text: screen.stage.badge || ""; kind: BadgeKind.Live }
                V2Badge { visible: (screen.stage.label || "") !== ""; text: screen.stage.label || ""; kind: BadgeKind.Glass }
            }
            Text {
                anchors.right: parent.right; anchors.rightMargin: 16; y: 16
                text: screen.stage.ch || ""
                textFormat: Text.PlainText
                font: Theme.mono(20, { w: 700 })
                color: Theme.text
            }
            Item {
                visible: (screen.stage.times || "") !== ""
                x: 16; width: parent.width - 32; height: 40
                anchors.bottom: parent.bottom; anchors.bottomMargin: 14
                Text {
                    id: stageTimes
                    text: screen.stage.times || ""
                    textFormat: Text.PlainText
                    font: Theme.mono(18)
                    color: Theme.text
                }
                Text {
                    anchors.right: parent.right
                    width: parent.width - stageTimes.width - 16
                    horizontalAlignment: Text.AlignRight
                    text: screen.stage.next || ""
                    textFormat: Text.PlainText
                    font: Theme.t(18)
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                }
                V2Bar { anchors.bottom: parent.bottom; width: parent.width; height: 4; value: screen.stage.progress || 0 }
            }
        }

        // The on-screen display, made over the first frames rather than with
        // the page: only full screen shows it.
        Loader {
            anchors.fill: parent
            asynchronous: true
            sourceComponent: LiveOsd {
                state: screen.state
                osd: screen.osd
                opacity: screen.full && screen.state.osdShown ? 1 : 0
                visible: opacity > 0
                enabled: screen.state.osdShown
                Behavior on opacity { NumberAnimation { duration: 160 } }
            }
        }
    }

    // The typed channel number.
    Rectangle {
        visible: screen.state.digits !== ""
        x: screen.full ? screen.width - 96 - width : 560
        y: screen.full ? 140 : 720
        width: digitText.implicitWidth + 48
        height: digitText.implicitHeight + 24
        radius: 16
        color: Theme.k(0.7)
        border.width: 2
        border.color: Theme.accent
        Text {
            id: digitText
            anchors.centerIn: parent
            text: screen.state.digits
            textFormat: Text.PlainText
            font: Theme.mono(72, { w: 700 })
            color: Theme.accent
        }
    }
}
