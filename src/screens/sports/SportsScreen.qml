import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Sports

// The Sports section: the hero match with the actions and the feed's status,
// then the rows (live now, the day's schedule, upcoming games), the fight
// cards and the playlist's sports channels. Wide, the hero stays put and the
// rows scroll under it; otherwise everything scrolls together.
Item {
    id: page
    objectName: "sports"
    property SportsScreenState state

    readonly property bool phone: PhonePortrait.active
    readonly property bool wide: width >= 1500 && height >= 900
    readonly property real marginLeft: phone ? 16 : width >= 1000 ? 180 : 150
    readonly property real marginRight: phone ? 16 : 40
    readonly property real topY: phone ? 80 : 150
    readonly property var hero: state ? state.hero : ({})
    readonly property bool hasHero: hero.id !== undefined

    SectionScaffold {
        anchors.fill: parent
        section: 5

        // The hero, actions and status lines.
        Column {
            id: heroPart
            objectName: "sports-hero-part"
            parent: page.wide ? fixedSlot : scrollSlot
            x: 0
            y: 0
            width: page.width - page.marginLeft - page.marginRight - (lens.visible ? lens.width + 60 : 0)
            spacing: 18

            Kicker { text: page.state ? page.state.kicker : ""; liveDot: true }
            Text {
                visible: !page.hasHero
                text: Tr.sports_hero
                textFormat: Text.PlainText
                font: Theme.serif(page.phone ? 44 : 80)
                color: Theme.text
            }
            Column {
                objectName: "sports-hero"
                visible: page.hasHero
                width: Math.min(920, parent.width)
                spacing: 10
                Accessible.name: page.hero.label || ""
                Row {
                    spacing: 14
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.hero.league || ""
                        textFormat: Text.PlainText
                        font: Theme.t(22, {w: 600})
                        color: Theme.textSecondary
                    }
                    MatchStatus { text: page.hero.status || ""; lit: page.hero.lit === true }
                }
                TeamScore { width: parent.width; large: true; team: page.hero.home || ({}) }
                TeamScore { width: parent.width; large: true; team: page.hero.away || ({}) }
                Text {
                    width: parent.width
                    text: page.hero.line || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: page.phone ? 4 : 2
                    elide: Text.ElideRight
                    font: Theme.t(22)
                    color: Theme.textSecondary
                }
            }
            Flow {
                width: parent.width
                spacing: 14
                V2Button {
                    objectName: "sports-watch"
                    visible: page.hasHero
                    label: Tr.sports_watch
                    icon: "play"
                    primary: true
                    autofocus: page.hasHero
                    onPressed: page.state.watchHero(page)
                }
                V2Button {
                    objectName: "sports-leagues"
                    label: Tr.sports_league_action
                    autofocus: !page.hasHero
                    onPressed: page.state.openLeagues(page)
                }
                V2Button {
                    objectName: "sports-playlist"
                    label: Tr.sports_playlist
                    onPressed: page.state.openPlaylist(page)
                }
                IconBtn {
                    objectName: "sports-refresh"
                    icon: "refresh"
                    size: 62
                    inert: !(page.state && page.state.canRefresh)
                    opacity: inert ? 0.45 : 1
                    Accessible.name: Tr.sports_refresh
                    Accessible.description: page.state && page.state.canRefresh ? Tr.sports_refresh : Tr.sports_wait
                    onPressed: page.state.refresh()
                }
                V2Button {
                    objectName: "sports-all"
                    visible: page.state && page.state.hasLeague
                    label: Tr.sports_all
                    onPressed: page.state.showAll()
                }
            }
            Text {
                objectName: "sports-status"
                visible: text !== ""
                text: page.state ? page.state.statusLine : ""
                textFormat: Text.PlainText
                font: Theme.t(20)
                color: page.state && page.state.stale ? "#FFE000" : Theme.textMuted
            }
            Text {
                visible: page.state && page.state.busy
                text: Tr.sports_loading
                textFormat: Text.PlainText
                font: Theme.t(20)
                color: Theme.textSecondary
            }
            Text {
                objectName: "sports-error"
                visible: text !== ""
                text: page.state ? page.state.errorText : ""
                textFormat: Text.PlainText
                font: Theme.t(20, {w: 600})
                color: "#FFE000"
            }
        }

        QunoLens {
            id: lens
            visible: page.wide && page.hasHero
            x: page.width - page.marginRight - width
            y: page.topY
            size: 430
            orbitText: page.hero.orbit || ""
            Accessible.ignored: true
            inner: Component {
                Column {
                    spacing: 8
                    width: 260
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: page.hero.status || ""
                        textFormat: Text.PlainText
                        font: Theme.t(20, {w: 700})
                        color: page.hero.lit === true ? "#FFE000" : Theme.textSecondary
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: page.hero.scoreLine || ""
                        textFormat: Text.PlainText
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 24
                        font: Theme.serif(94)
                        color: Theme.text
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: page.hero.detail || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: Theme.t(18)
                        color: Theme.textSecondary
                    }
                }
            }
        }

        Item {
            id: fixedSlot
            x: page.marginLeft
            y: page.topY
            width: page.width - page.marginLeft - page.marginRight
            height: page.wide ? heroPart.height : 0
        }

        Flickable {
            id: scroller
            objectName: page.wide ? "sports-games-viewport" : "sports-scroll"
            x: 0
            y: page.wide ? fixedSlot.y + fixedSlot.height + 24 : 0
            width: page.width
            height: page.height - y
            contentWidth: width
            contentHeight: body.y + body.height + (page.wide ? Math.max(24, height - 280) : 150)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                x: page.marginLeft
                y: page.wide ? 0 : page.topY
                width: page.width - page.marginLeft
                spacing: 36

                Item {
                    id: scrollSlot
                    visible: !page.wide
                    width: page.width - page.marginLeft - page.marginRight
                    height: page.wide ? 0 : heroPart.height + 44
                }

                V2Empty {
                    visible: page.state && page.state.showEmpty
                    width: Math.min(900, parent.width - page.marginRight)
                    title: Tr.sports_empty
                    text: Tr.sports_empty_hint
                }

                MatchRow {
                    objectName: "sports-row-live"
                    title: page.state ? page.state.liveTitle : ""
                    cards: page.state ? page.state.liveMatches : null
                    screen: page
                }
                MatchRow {
                    objectName: "sports-row-day"
                    title: page.state ? page.state.dayTitle : ""
                    cards: page.state ? page.state.dayMatches : null
                    screen: page
                }
                MatchRow {
                    objectName: "sports-row-upcoming"
                    title: Tr.sports_upcoming
                    cards: page.state ? page.state.upcomingMatches : null
                    screen: page
                }

                Repeater {
                    model: page.state ? page.state.fightCards : []
                    Column {
                        required property var modelData
                        width: body.width - page.marginRight
                        spacing: 8
                        Text {
                            text: modelData.name
                            textFormat: Text.PlainText
                            font: Theme.serif(page.phone ? 36 : 56)
                            color: Theme.text
                        }
                        Text {
                            text: modelData.when
                            textFormat: Text.PlainText
                            font: Theme.t(20)
                            color: Theme.textSecondary
                        }
                        Repeater {
                            model: modelData.fights
                            Text {
                                required property string modelData
                                text: modelData
                                textFormat: Text.PlainText
                                font: Theme.t(22, {w: 600})
                                color: Theme.text
                            }
                        }
                    }
                }

                Column {
                    objectName: "sports-channels"
                    visible: channelList.count > 0
                    width: body.width
                    spacing: 16
                    RowTitle {
                        name: Tr.sports_guide
                        position: 0
                        total: channelList.count
                    }
                    ListView {
                        id: channelList
                        width: parent.width
                        height: 242
                        orientation: ListView.Horizontal
                        spacing: 24
                        clip: false
                        keyNavigationEnabled: false
                        boundsBehavior: Flickable.StopAtBounds
                        model: page.state ? page.state.channels : null
                        delegate: LiveCard {
                            onChannelSelected: (key) => page.state.openChannel(key, page)
                        }
                    }
                }
            }
        }
    }
}
