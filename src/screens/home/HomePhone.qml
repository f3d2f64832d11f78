import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Home

// The phone layout: a swipeable hero pager over the first cards of the
// default row, then every row; pulling the page down refreshes the list.
Flickable {
    id: flick
    objectName: "mobile-home"
    property HomeScreenState homeState
    // The pages by card key, changed in place: the current page stays put
    // when art arrives or the rows change.
    readonly property KeyedList pages: homeState ? homeState.pagerList : null
    readonly property int pageCount: pages ? pages.count : 0
    property bool pulled: false

    contentHeight: column.height + 80
    topMargin: 80
    boundsBehavior: Flickable.DragOverBounds
    onContentYChanged: if (dragging && contentY < -80 - 120) pulled = true
    onDraggingChanged: if (!dragging && pulled) { pulled = false; homeState.pullRefresh() }

    Column {
        id: column
        width: flick.width

        Item {
            visible: flick.pageCount > 0
            width: parent.width
            height: pager.height + (dots.visible ? dots.height + 12 : 0) + 16
            ListView {
                id: pager
                objectName: "mobile-hero-pages"
                width: parent.width
                height: 264 * Math.max(1.0, Math.min(1.6, 1.0))
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: flick.pages
                clip: true
                onCurrentIndexChanged: if (flick.homeState && count > 0) flick.homeState.showPage(currentIndex)
                delegate: Item {
                    id: page
                    required property var entry
                    width: pager.width
                    height: pager.height
                    HomeHeroText {
                        x: 16
                        width: parent.width - 32
                        anchors.bottom: parent.bottom
                        hero: page.entry
                        scaleFactor: 0.42
                        favourite: (flick.homeState.heroTick, flick.homeState.pageFavourite(page.entry.key))
                        onFavouriteToggled: flick.homeState.togglePageFavourite(page.entry.key)
                        onAction: flick.homeState.pageAction(this, page.entry.key)
                        onInfo: flick.homeState.pageInfo(this, page.entry.key)
                    }
                }
            }
            Row {
                id: dots
                visible: flick.pageCount > 1
                anchors.horizontalCenter: parent.horizontalCenter
                y: pager.height + 12
                spacing: 8
                Repeater {
                    model: flick.pageCount
                    delegate: Rectangle {
                        required property int index
                        width: index === pager.currentIndex ? 20 : 6
                        height: 6
                        radius: 3
                        color: index === pager.currentIndex ? Theme.accent : Theme.w(0.3)
                        Behavior on width { NumberAnimation { duration: 200 } }
                    }
                }
            }
        }

        Repeater {
            model: flick.homeState ? flick.homeState.rowList : null
            delegate: HomeRowView {
                required property var entry
                row: entry
                home: flick.homeState
                tvLayout: false
                onCardFocused: (item) => flick.homeState.setHero(title, item.key)
            }
        }
    }
}
