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
    property var rows: []
    readonly property var heroes: homeState ? homeState.pagerHeroes : []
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
            visible: flick.heroes.length > 0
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
                model: flick.heroes
                clip: true
                onCurrentIndexChanged: if (flick.homeState && count > 0) flick.homeState.showPage(currentIndex)
                delegate: Item {
                    required property var modelData
                    width: pager.width
                    height: pager.height
                    HomeHeroText {
                        x: 16
                        width: parent.width - 32
                        anchors.bottom: parent.bottom
                        hero: modelData
                        scaleFactor: 0.42
                        favourite: (flick.homeState.heroTick, flick.homeState.heroFavourite())
                        onFavouriteToggled: flick.homeState.toggleHeroFavourite()
                        onAction: flick.homeState.heroAction(this)
                        onInfo: flick.homeState.heroInfo(this)
                    }
                }
            }
            Row {
                id: dots
                visible: flick.heroes.length > 1
                anchors.horizontalCenter: parent.horizontalCenter
                y: pager.height + 12
                spacing: 8
                Repeater {
                    model: flick.heroes.length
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
            model: flick.rows
            delegate: HomeRowView {
                required property var modelData
                row: modelData
                home: flick.homeState
                tvLayout: false
                onCardFocused: (item) => flick.homeState.setHero(title, item.key)
            }
        }
    }
}
