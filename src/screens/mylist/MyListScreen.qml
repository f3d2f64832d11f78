import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Mylist

// "My list": the focused title large over its backdrop, the four filter
// chips, and the grid of favourites (or watched titles). Back from the grid
// returns to the chip focused last; the next Back is the section frame's.
StagedBack {
    id: page
    objectName: "minha-lista"
    property MyListState state

    readonly property bool phone: PhonePortrait.active
    readonly property real s: Math.max(0.62, Math.min(1.0, height / 1080))
    readonly property bool wide: width >= 1500 && height >= 900
    readonly property int columns: page.state ? page.state.columns(width, phone) : 2
    readonly property real cardWidth: phone ? (width - 32 - 24) / 3 : 200
    readonly property real cardHeight: phone ? cardWidth * 1.5 : 300
    readonly property real columnGap: phone ? 12 : 24
    readonly property real gridTop: phone ? 264 : 510 * s + 72
    property Item allChip: null

    stage: gridNode
    onBack: grid.contentY = grid.originY - grid.topMargin
    onFallback: if (page.allChip) page.allChip.forceActiveFocus()

    SectionScaffold {
        anchors.fill: parent
        section: 6

        QunoBackdrop {
            anchors.fill: parent
            url: page.phone || !page.state ? "" : page.state.heroPicture
        }

        QunoLens {
            visible: page.wide && page.state && page.state.hasHero
            x: 1420
            y: 100 * page.s
            size: 400 * page.s
            url: page.state ? page.state.heroPicture : ""
            fallback: page.state ? CardText.initials(page.state.heroTitle) : ""
            orbitText: page.state ? Tr.fl_quno_mylist + "  ✦  " + page.state.heroTitle : ""
        }

        Column {
            objectName: "minha-lista-titulo"
            x: page.phone ? 16 : 180
            y: page.phone ? 80 : 150 * page.s
            width: page.wide ? 1120 : page.width - (page.phone ? 32 : 276)
            spacing: page.phone ? 4 : 14

            Kicker {
                icon: "bookmark"
                text: page.state ? page.state.kicker : ""
            }
            Text {
                objectName: "minha-lista-heroi"
                width: parent.width
                text: page.phone ? Tr.fl_quno_mylist : (page.state ? page.state.heroTitle : "")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font: Theme.serif(page.phone ? 40 : (page.state && page.state.heroLong ? 80 : 112) * page.s)
                color: Theme.text
            }
            HeroMeta {
                visible: page.state && page.state.hasHero
                rating: page.state ? page.state.heroRating : ""
                facts: page.state ? [page.state.heroYear, page.state.heroKind] : []
            }
            Text {
                visible: page.state && page.state.hasHero && page.state.heroPlot !== "" && page.s > 0.9
                width: Math.min(780, parent.width)
                text: page.state ? page.state.heroPlot : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font: Theme.t(24)
                color: Theme.textMuted
            }
        }

        FocusScope {
            id: chips
            objectName: "minha-lista-filtros"
            x: page.phone ? 0 : 120
            y: page.phone ? 200 : 510 * page.s
            width: page.phone ? page.width : chipRow.width
            height: 68

            // On a phone the row scrolls sideways under the focus.
            Flickable {
                anchors.fill: parent
                contentWidth: chipRow.width
                contentHeight: height
                interactive: page.phone
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.HorizontalFlick

                Row {
                    id: chipRow
                    spacing: 14
                    leftPadding: page.phone ? 16 : 0
                    Repeater {
                        model: [{label: Tr.fl_quno_all, icon: "", key: "all"},
                                {label: Tr.movies, icon: "film", key: "movies"},
                                {label: Tr.series, icon: "series", key: "series"},
                                {label: Tr.fl_quno_watched, icon: "recent", key: "watched"}]
                        delegate: V2Pill {
                            required property var modelData
                            required property int index
                            objectName: "minha-lista-filtro-" + modelData.key
                            text: modelData.label
                            icon: modelData.icon
                            selected: page.state && page.state.filter === index
                            autofocus: index === 0
                            onTap: page.state.selectFilter(index)
                            Component.onCompleted: if (index === 0) page.allChip = this
                        }
                    }
                }
            }
        }

        FocusScope {
            id: gridNode
            objectName: "minha-lista-grade"
            x: 0
            y: page.gridTop
            width: page.width
            height: page.height - y

            Keys.onPressed: (event) => {
                if (page.state && page.state.pageKey(gridNode, event.key, event.isAutoRepeat))
                    event.accepted = true
            }

            V2Empty {
                visible: grid.count === 0 && !(page.state && page.state.finding)
                x: page.phone ? 0 : 158
                width: page.phone ? page.width : 900
                title: page.state ? page.state.emptyTitle : ""
                text: page.state ? page.state.emptyText : ""
            }

            GridView {
                id: grid
                objectName: "minha-lista-posteres"
                visible: count > 0
                x: page.phone ? 16 : 180
                width: page.columns * cellWidth
                height: parent.height
                topMargin: 16
                bottomMargin: page.phone ? 24 : 120
                cellWidth: page.cardWidth + page.columnGap
                cellHeight: page.cardHeight + 24
                keyNavigationEnabled: false
                interactive: true
                boundsBehavior: Flickable.StopAtBounds
                clip: false
                model: page.state ? page.state.entries : null
                delegate: PosterCard {
                    objectName: "minha-lista-card-" + model.key
                    width: page.cardWidth
                    poster: model.image
                    title: model.title
                    rating: model.rating
                    alignment: 0.1
                    revealIfHidden: true
                    margin: 72
                    onFocusGained: page.state.focusEntry(model.key)
                    onSelect: page.state.open(this, model.key)
                }
            }
        }
    }
}
