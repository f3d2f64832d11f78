import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Vod

// The movie and series grids: the preview panel of the focused title, the
// row of search box, filter, sort button and chips, and the poster grid.
// Every decision is the state's; this draws it and hands it the viewer's input.
Item {
    id: screen
    property string kind: "movie"
    property alias vodState: vod
    objectName: "vod-" + kind
    focus: true

    readonly property bool phone: PhonePortrait.active
    readonly property real s: Math.max(0.62, Math.min(1.0, height / 1080))
    readonly property bool wide: width >= 1500 && height >= 900
    readonly property real rowTop: phone ? 208 : 510 * s
    readonly property real gridTop: phone ? 268 : 510 * s + 72
    readonly property int cols: phone ? 3 : vod.columns(width)
    readonly property real tileW: phone ? (width - 32 - 24) / 3 : 200

    VodScreenState {
        id: vod
        kind: screen.kind
        phone: screen.phone
    }

    BackHook { handler: function () { return vod.back() } }
    Component.onDestruction: vod.dispose()

    function chipItem(key) {
        for (let i = 0; i < chipRepeater.count; ++i) {
            const it = chipRepeater.itemAt(i)
            if (it && it.chipKey === key) return it
        }
        return null
    }
    function focusChip(key) {
        const chip = screen.chipItem(key) || (chipRepeater.count > 0 ? chipRepeater.itemAt(0) : null)
        if (chip) VodGridKeys.focusAfterFrame(chip)
    }
    function inGrid(item) {
        for (let i = item; i; i = i.parent)
            if (i === gridNode) return true
        return false
    }
    function focusedChipKey() {
        for (let i = screen.Window.activeFocusItem; i; i = i.parent)
            if (i.chipKey !== undefined) return i.chipKey
        return null
    }
    function noRealFocus() {
        const w = screen.Window.window
        const f = w ? w.activeFocusItem : null
        return !f || f === w.contentItem || f instanceof FocusScope
    }
    function watchFocus() {
        vod.setGridFocused(TvKeys.modoControle && screen.inGrid(screen.Window.activeFocusItem))
    }

    Connections {
        target: vod
        // positionViewAtBeginning leaves the top margin scrolled away.
        function onGridTopRequested() { grid.contentY = grid.originY - grid.topMargin }
        function onFocusChipRequested(key) { screen.focusChip(key) }
        function onFocusFirstPosterRequested() { VodGridKeys.focusFirstAfterFrame(gridNode) }
        function onOrderingDone() {
            Qt.callLater(function () {
                if (screen.noRealFocus()) {
                    const chip = screen.chipItem(vod.shownKey)
                    if (chip) VodGridKeys.focusAfterFrame(chip)
                }
            })
        }
        function onFilterCleared() { if (filterBox.item) filterBox.item.text = "" }
    }
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() { screen.watchFocus() }
    }
    Connections {
        target: TvKeys
        function onModoControleChanged() { screen.watchFocus() }
    }

    // The screen's key handler: Down on a chip whose debounce still runs
    // selects it at once and goes to the first poster.
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Down) return
        const key = screen.focusedChipKey()
        if (key !== null && vod.downOnChip(key)) event.accepted = true
    }

    SectionScaffold {
        id: frame
        anchors.fill: parent
        section: screen.kind === "movie" ? 3 : 4  // Movies, Series

        VodPreview {
            anchors.fill: parent
            preview: vod.preview
            s: screen.s
            wide: screen.wide
            phone: screen.phone
        }

        V2Search {
            id: phoneSearch
            objectName: "vod-search"
            visible: screen.phone
            enabled: visible
            x: 16
            y: 144
            width: screen.width - 32
            hint: vod.searchHint
            onEdited: (t) => vod.searchEdited(t)
            onSubmitted: (t) => vod.runSearch(t)
        }

        Flickable {
            id: chipRow
            objectName: "vod-chips"
            x: screen.phone ? 0 : 120
            y: screen.rowTop
            width: screen.width - x
            height: screen.phone ? 56 : 68
            contentWidth: chipLine.width + (screen.phone ? 32 : 156)
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: chipLine
                x: screen.phone ? 16 : 60
                spacing: 12
                anchors.verticalCenter: parent.verticalCenter

                V2Search {
                    id: searchBox
                    objectName: "vod-search"
                    visible: !screen.phone
                    enabled: visible
                    width: 360
                    boxHeight: 60
                    fontSize: 24
                    hint: vod.searchHint
                    onEdited: (t) => vod.searchEdited(t)
                    onSubmitted: (t) => vod.runSearch(t)
                }
                // Made again for every chip, so its text starts empty.
                Loader {
                    id: filterBox
                    active: !screen.phone
                    visible: active
                    width: 300
                    height: 60
                    property string forKey: vod.shownKey
                    onForKeyChanged: { active = false; active = Qt.binding(() => !screen.phone) }
                    sourceComponent: V2Search {
                        objectName: "vod-filter"
                        width: 300
                        boxHeight: 60
                        fontSize: 24
                        hint: vod.filterHint
                        onEdited: (t) => vod.filterEdited(t)
                    }
                }
                V2Button {
                    objectName: "vod-sort"
                    visible: !screen.phone && vod.shownKey !== "#recent"
                    label: vod.sortLabel
                    icon: "sort"
                    buttonHeight: 60
                    fontSize: 22
                    padding: 26
                    onPressed: vod.chooseOrder()
                }
                Rectangle {
                    visible: !screen.phone
                    width: 2
                    height: 40
                    color: Theme.w(0.12)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Repeater {
                    id: chipRepeater
                    model: vod.chips
                    V2Pill {
                        required property string chipKey
                        required property string chipLabel
                        required property string chipIcon
                        required property bool chipAdult
                        objectName: "chip-" + chipKey
                        text: chipLabel
                        icon: chipIcon
                        selected: chipKey === vod.shownKey
                        autofocus: vod.autofocusChip && selected
                        anchors.verticalCenter: parent.verticalCenter
                        onFocusGained: vod.focusCategory(chipKey, chipAdult)
                        onTap: vod.selectChip(chipKey, chipAdult)
                    }
                }
                V2Button {
                    objectName: "vod-sort"
                    visible: screen.phone
                    label: vod.sortLabel
                    icon: "sort"
                    buttonHeight: 48
                    fontSize: 15
                    padding: 18
                    onPressed: vod.chooseOrder()
                }
                LoadingLine {
                    visible: vod.loading
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        // The grid area: the posters, or what stands in their place.
        Item {
            id: gridNode
            objectName: "vod-grid"
            y: screen.gridTop
            width: screen.width
            height: screen.height - y

            Keys.onPressed: (event) => {
                const scrolled = grid.contentY + grid.topMargin - grid.originY > 1
                const r = VodGridKeys.gridKey(gridNode, event.key, scrolled)
                if (r === 2) {
                    const chip = screen.chipItem(vod.shownKey)
                    if (chip) chip.forceActiveFocus()
                }
                event.accepted = r !== 0
            }

            GridView {
                id: grid
                objectName: "vod-grid-view"
                visible: count > 0
                width: screen.phone ? screen.width : 180 + screen.cols * cellWidth + 96
                height: parent.height
                model: vod.posters
                keyNavigationEnabled: false
                interactive: !VytEnv.isTv
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                cacheBuffer: 2 * cellHeight
                leftMargin: screen.phone ? 16 : 180
                // The spacing after the last column lies in the right inset.
                rightMargin: screen.phone ? 16 - 12 : 96
                topMargin: 16
                bottomMargin: screen.phone ? 24 : 120
                cellWidth: screen.tileW + (screen.phone ? 12 : 24)
                cellHeight: (screen.phone ? 1.5 * screen.tileW : 300) + 24
                delegate: PosterCard {
                    id: card
                    required property int index
                    required property string entryKey
                    required property string entryTitle
                    required property string entryPoster
                    required property string entryRating
                    required property var entryProgress
                    required property bool entryBookmarked
                    objectName: "poster-" + entryKey
                    width: screen.tileW
                    height: screen.phone ? 1.5 * screen.tileW : 300
                    title: entryTitle
                    poster: entryPoster
                    rating: entryRating
                    progress: typeof entryProgress === "number" ? entryProgress : undefined
                    bookmarked: entryBookmarked
                    alignment: 0.1
                    revealIfHidden: true
                    margin: 72
                    onSelect: vod.openPoster(card, card.index)
                    onFocusGained: vod.focusPoster(card.index)
                }
            }

            LoadingLine {
                visible: grid.count === 0 && vod.loading
                x: screen.phone ? 16 : 180
                y: 24
            }

            Column {
                id: failedBox
                objectName: "vod-failed"
                visible: grid.count === 0 && !vod.loading && vod.failed && vod.emptyText === ""
                x: screen.phone ? 16 : 180
                y: 24
                width: Math.min(900, screen.width - x - 32)
                spacing: 16
                V2Empty {
                    width: parent.width
                    title: vod.failedTitle
                    text: vod.failedText
                }
                V2Button {
                    objectName: "vod-retry"
                    label: Tr.retry
                    icon: "refresh"
                    busy: vod.retryBusy
                    enabled: failedBox.visible && !vod.retryBusy
                    onPressed: vod.retry()
                    Keys.onUpPressed: (event) => {
                        const chip = screen.chipItem(vod.shownKey)
                        if (chip) chip.forceActiveFocus()
                        event.accepted = true
                    }
                }
            }

            V2Empty {
                objectName: "vod-empty"
                visible: grid.count === 0 && vod.emptyText !== ""
                x: screen.phone ? 16 : 180
                y: 24
                width: Math.min(900, screen.width - x - 32)
                title: vod.emptyText
            }
        }
    }
}
