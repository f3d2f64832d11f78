import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Home

// The home screen: the hero over the rows on the television layout, the hero
// pager above the rows on a phone held upright.
Item {
    id: page
    objectName: "home-screen"
    readonly property bool phone: PhonePortrait.active
    readonly property real scale: Math.max(0.62, Math.min(1.0, height / 1080))
    readonly property bool large: width >= 1500 && height >= 900
    readonly property var hero: (home.heroTick, home.hero)
    readonly property bool hasHero: hero.title !== undefined
    readonly property bool longTitle: hasHero && hero.title.length > 20
    readonly property var rows: home.rows
    property alias homeState: home
    // The title of the row whose card had the focus last.
    property string focusTitle: ""

    HomeScreenState {
        id: home
        phone: page.phone
    }

    BackHook {
        handler: function () {
            if (frame.focusMenu())
                return true
            Dialogs.askExitApp()
            return true
        }
    }

    function defaultRowIndex() {
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].items.length > 0)
                return i
        return -1
    }
    function rowView(i) { return rowRepeater.itemAt(i) }

    // Up and Down between rows with cards; past the top to the profile button.
    function rowsKey(event) {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
            return
        let at = -1
        for (let i = 0; i < rowRepeater.count; ++i) {
            const v = rowView(i)
            if (v && v.activeFocus) { at = i; break }
        }
        if (at < 0)
            return
        event.accepted = true
        const step = event.key === Qt.Key_Down ? 1 : -1
        for (let j = at + step; j >= 0 && j < rows.length; j += step) {
            if (rows[j].items.length > 0) {
                const v = rowView(j)
                if (v)
                    v.focusRemembered()
                return
            }
        }
        if (step < 0)
            frame.focusProfile()
    }

    function claimFocus() {
        for (let i = 0; i < rowRepeater.count; ++i) {
            const v = rowView(i)
            if (v && v.activeFocus)
                return
        }
        const w = page.Window.window
        if (w && w.activeFocusItem && !(w.activeFocusItem instanceof FocusScope) && w.activeFocusItem !== w.contentItem)
            return
        for (let k = 0; k < rowRepeater.count; ++k) {
            const v = rowView(k)
            if (v && v.hasCards) { v.focusRemembered(); return }
        }
    }

    function reveal(view, instant) {
        if (!view || phone)
            return
        const to = Math.max(0, Math.min(view.y, Math.max(0, rowsFlick.contentHeight - rowsFlick.height)))
        pageGlide.stop()
        if (instant || TvKeys.mouseActive) {
            rowsFlick.contentY = to
            return
        }
        pageGlide.to = to
        pageGlide.start()
    }

    // New rows replace the row views: the focus goes back to the row it was
    // in, at its remembered card, and rows that came or went above it do not
    // move it out of view.
    onRowsChanged: Qt.callLater(function () {
        for (let i = 0; i < rowRepeater.count; ++i) {
            const v = rowView(i)
            if (v && v.activeFocus) { page.reveal(v, true); return }
        }
        if (page.focusTitle === "" || !rowsScope.activeFocus && page.Window.window
                && page.Window.window.activeFocusItem && page.Window.window.activeFocusItem !== page.Window.window.contentItem)
            return
        for (let k = 0; k < rowRepeater.count; ++k) {
            const v = rowView(k)
            if (v && v.title === page.focusTitle && v.hasCards) {
                v.focusRemembered()
                page.reveal(v, true)
                return
            }
        }
    })

    Component.onCompleted: Qt.callLater(function () {
        home.firstFrame()
        page.claimFocus()
    })

    SectionScaffold {
        id: frame
        anchors.fill: parent
        section: 0

        QunoBackdrop {
            anchors.fill: parent
            url: page.hasHero && !page.hero.live ? page.hero.art : ""
            fadeEnd: 0.76
        }

        // Television layout.
        Item {
            anchors.fill: parent
            visible: !page.phone

            QunoLens {
                visible: page.large
                size: 470 * page.scale
                y: 130 * page.scale
                x: page.width - (page.width - 1920 + 80) - size
                url: !page.hasHero ? "" : (page.hero.live ? "" : (page.hero.poster !== "" ? page.hero.poster : page.hero.art))
                fallback: page.hasHero ? CardText.initials(page.hero.title) : ""
                orbitText: page.hasHero ? Tr.fl_quno_featured + "  ✦  " + page.hero.title : ""
                inner: page.hasHero && page.hero.live ? liveLens : null
                Component {
                    id: liveLens
                    Rectangle {
                        // The disc clips to its square: round this too.
                        radius: width / 2
                        color: "#101010"
                        NetImage {
                            anchors.centerIn: parent
                            width: parent.width * 0.6
                            height: width
                            url: page.hero.art
                            fallback: CardText.initials(page.hero.title)
                            fit: "contain"
                            cacheWidth: 320
                        }
                    }
                }
            }

            HomeHeroText {
                id: heroText
                visible: page.hasHero
                x: 180
                y: (page.longTitle ? 196 : 226) * page.scale
                width: page.large ? 1180 : page.width - 260
                hero: page.hero
                scaleFactor: page.scale
                favourite: (home.heroTick, home.heroFavourite())
                onFavouriteToggled: home.toggleHeroFavourite()
                onAction: home.heroAction(heroText)
                onInfo: home.heroInfo(heroText)
            }

            LoadingLine {
                visible: page.rows.length === 0
                x: 180
                y: 700 * page.scale
            }

            Flickable {
                id: rowsFlick
                objectName: "home-rows"
                visible: page.rows.length > 0
                y: 700 * page.scale
                width: page.width
                height: page.height - y
                contentHeight: rowsColumn.height + 600
                clip: false
                boundsBehavior: Flickable.StopAtBounds
                interactive: !VytEnv.isTv

                NumberAnimation {
                    id: pageGlide
                    target: rowsFlick
                    property: "contentY"
                    duration: 220
                    easing.type: Easing.OutCubic
                }

                FocusScope {
                    id: rowsScope
                    objectName: "home-rows-scope"
                    width: page.width
                    height: rowsColumn.height
                    focus: true
                    Keys.onPressed: (event) => page.rowsKey(event)

                    Column {
                        id: rowsColumn
                        width: parent.width
                        Repeater {
                            id: rowRepeater
                            model: page.phone ? null : home.rowList
                            delegate: HomeRowView {
                                id: rv
                                required property var entry
                                required property int index
                                row: entry
                                home: page.homeState
                                tvLayout: true
                                autofocusFirst: index === page.defaultRowIndex()
                                readonly property int focusedRowIndex: {
                                    const t = home.focusedRow
                                    for (let i = 0; i < page.rows.length; ++i)
                                        if (page.rows[i].title === t) return i
                                    return t === "" ? page.defaultRowIndex() : -1
                                }
                                opacity: focusedRowIndex < 0 || index === focusedRowIndex ? 1
                                         : (index < focusedRowIndex ? 0 : 0.4)
                                Behavior on opacity { NumberAnimation { duration: 180 } }
                                onCardFocused: (item) => {
                                    page.focusTitle = rv.title
                                    home.setHero(rv.title, item.key)
                                }
                                onRevealRequested: (instant) => page.reveal(rv, instant)
                            }
                        }
                    }
                }
            }
        }

        // Phone layout.
        Loader {
            anchors.fill: parent
            active: page.phone
            sourceComponent: HomePhone {
                homeState: home
            }
        }
    }
}
