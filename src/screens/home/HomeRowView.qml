import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Home

// One row: its title with the position counter, then a loading line or the
// cards. The row remembers its column (in the state, by title); Left at the
// first card leaves for the side menu, Right at the last is kept.
FocusScope {
    id: view
    property var row: ({})
    property HomeScreenState home
    property bool autofocusFirst: false
    property bool tvLayout: true
    signal cardFocused(var item)
    signal revealRequested(bool instant)

    readonly property string title: row.title || ""
    // The row's cards by key, changed in place: a card keeps its delegate.
    readonly property KeyedList cards: row.cards || null
    readonly property int cardCount: cards ? cards.count : 0
    readonly property bool wide: row.wide === true
    readonly property bool ranked: row.ranked === true && tvLayout
    readonly property bool hasCards: cardCount > 0
    property int focusedColumn: home ? home.column(title) : 0
    readonly property real pitch: tvLayout ? (wide ? 428 : (ranked ? 314 : 224)) : (wide ? 284 : 156)
    readonly property real contentLeft: tvLayout ? 180 : 16
    readonly property real contentRight: tvLayout ? 96 : 16
    readonly property bool hasFocus: activeFocus

    objectName: "row-" + title
    width: parent ? parent.width : 0
    height: column.height + 24

    function cardAt(i) { return list.itemAtIndex(i) }

    function alignTo(col) {
        const to = Math.max(0, Math.min(col * pitch, Math.max(0, list.contentWidth - list.width)))
        glide.stop()
        glide.to = to
        glide.start()
    }

    NumberAnimation {
        id: glide
        target: list
        property: "contentX"
        duration: 160
        easing.type: Easing.OutCubic
    }

    function focusRemembered() {
        if (!hasCards)
            return
        const col = Math.max(0, Math.min(home.column(title), cardCount - 1))
        glide.stop()
        list.contentX = Math.max(0, Math.min(col * pitch, Math.max(0, list.contentWidth - list.width)))
        Qt.callLater(function () {
            const c = list.itemAtIndex(col)
            if (c)
                c.tile.forceActiveFocus()
        })
    }

    function sideKey(event) {
        if (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right)
            return
        const col = home.column(title) + (event.key === Qt.Key_Right ? 1 : -1)
        if (col < 0)
            return              // on to the side menu
        event.accepted = true
        if (col >= cardCount)
            return
        home.setColumn(title, col)
        const c = list.itemAtIndex(col)
        if (c && c.visible)
            c.tile.forceActiveFocus()
        else
            focusRemembered()
    }

    Column {
        id: column
        width: parent.width

        RowTitle {
            x: view.contentLeft
            width: view.width - view.contentLeft - view.contentRight
            name: view.title
            position: view.hasCards ? view.focusedColumn : undefined
            total: view.hasCards ? view.cardCount : undefined
        }
        LoadingLine {
            visible: view.row.loading === true
            x: view.contentLeft
        }
        Item {
            visible: view.hasCards
            width: 1
            height: 16
        }
        ListView {
            id: list
            objectName: "cards"
            visible: view.hasCards
            x: view.contentLeft
            width: view.width - view.contentLeft - (view.tvLayout ? 0 : view.contentRight)
            height: view.hasCards ? (view.wide ? (view.tvLayout ? 273 : 184) : (view.tvLayout ? 348 : 240)) : 0
            orientation: ListView.Horizontal
            keyNavigationEnabled: false
            highlightFollowsCurrentItem: false
            clip: !view.tvLayout
            cacheBuffer: 400
            boundsBehavior: Flickable.StopAtBounds
            model: view.cards
            focus: true
            Keys.onPressed: (event) => view.sideKey(event)

            delegate: Item {
                id: slot
                required property var entry
                required property int index
                readonly property alias tile: tile
                readonly property real gap: view.tvLayout ? (view.wide ? 28 : 24) : 12
                width: content.width + gap
                height: list.height
                opacity: !view.tvLayout || TvKeys.mouseActive ? 1
                         : (index < Math.min(view.focusedColumn, Math.max(view.cardCount - 3, 0)) ? 0 : 1)
                Behavior on opacity { NumberAnimation { duration: 300 } }

                Focusable {
                    id: tile
                    objectName: "card-" + slot.entry.key
                    width: content.width
                    height: content.height
                    autofocus: view.autofocusFirst && slot.index === 0
                    alignment: 0.5
                    revealOnFocus: false
                    revealIfHidden: true
                    margin: 72
                    alignLeading: true
                    onActivated: view.home.select(tile, view.title, slot.entry.key)
                    onFocusGained: {
                        view.home.setColumn(view.title, slot.index)
                        view.focusedColumn = slot.index
                        if (!TvKeys.mouseActive) {
                            view.alignTo(slot.index)
                            view.revealRequested(false)
                        }
                        view.cardFocused(slot.entry)
                    }

                    Loader {
                        id: content
                        sourceComponent: slot.entry.card === "poster" ? posterCard : wideCard
                    }
                    Component {
                        id: wideCard
                        HomeWideCard {
                            item: slot.entry
                            focused: tile.highlighted
                            channel: slot.entry.card === "channel"
                        }
                    }
                    Component {
                        id: posterCard
                        HomePosterCard {
                            id: poster
                            property int tick: 0
                            item: view.home ? (tick, view.home.resolved(view.title, slot.entry.key)) : slot.entry
                            focused: tile.highlighted
                            rank: view.ranked ? slot.index + 1 : 0
                            isNew: view.row.newBadges === true && slot.index < 3
                            Connections {
                                target: view.home
                                function onArtArrived(key) { if (key === slot.entry.key) poster.tick++ }
                            }
                        }
                    }
                }
            }
        }
    }
}
