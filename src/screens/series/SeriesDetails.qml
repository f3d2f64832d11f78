import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Series

// The details page of one series: its header with the watch or continue
// button and "My list", other versions, the cast, the season tabs with the
// episodes of the chosen season, and similar series. Every decision is the
// state's.
DetailsPage {
    id: page
    required property SeriesDetailsState state
    property string seriesId: ""
    property string name: ""
    objectName: "series-details"
    focus: true
    backdrop: state.backdrop
    backdropFallback: state.fallbackImage
    bottomPadding: 48
    nav.order: state.lineOrder

    Component.onCompleted: state.start()
    Component.onDestruction: state.dispose()

    Connections {
        target: page.state
        function onFocusRetryRequested() { retryButton.forceActiveFocus() }
        function onFocusWatchRequested() { watch.forceActiveFocus() }
    }

    DetailsHeader {
        frame: page
        kicker: page.state.kicker
        kickerIcon: "series"
        title: page.state.title
        metaTexts: page.state.metaTexts
        rating: page.state.rating
        tags: page.state.tags
        plot: page.state.plot
        plotLines: 2
        minHeight: page.tall ? 440 : 0
        banner: page.state.backdrop
        onButtonsFocusedChanged: page.state.buttonsFocus(buttonsFocused)

        V2Button {
            id: watch
            objectName: "serie-assistir"
            primary: true
            icon: "play"
            autofocus: true
            busy: page.state.loading
            label: page.state.primaryLabel
            onPressed: page.state.playPrimary()
        }
        DetailsFavorite {
            favorite: page.state.favorite
            onPressed: page.state.toggleFavorite()
        }
    }

    Item { visible: versions.visible; width: 1; height: 32 }
    DetailsButtonLine {
        id: versions
        objectName: "detalhes-versoes"
        frame: page
        name: "versions"
        visible: page.state.versions.length > 0
        title: Tr.fl_other_versions
        labels: page.state.versions
        onPicked: (i) => page.state.openVersion(i)
    }
    Item { visible: cast.visible; width: 1; height: 28 }
    DetailsButtonLine {
        id: cast
        objectName: "detalhes-elenco"
        frame: page
        name: "cast"
        visible: page.state.cast.length > 0
        title: Tr.cast
        labels: page.state.cast.map((c) => c.name)
        values: page.state.cast.map((c) => c.director ? Tr.director : "")
        onPicked: (i) => page.state.openCast(i)
    }
    Item { width: 1; height: 36 }

    NavLine {
        nav: page.nav
        name: "retry"
        visible: page.state.failed
        x: page.contentLeft
        width: page.width - page.contentLeft - page.contentRight
        height: visible ? errorColumn.height : 0
        Column {
            id: errorColumn
            width: parent.width
            Text {
                text: Tr.fl_series_error
                textFormat: Text.PlainText
                font: Theme.serif(44)
                color: Theme.text
            }
            Item { width: 1; height: 10 }
            Text {
                width: parent.width
                text: Tr.fl_series_error_text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Theme.t(24)
                color: Theme.textMuted
            }
            Item { width: 1; height: 24 }
            V2Button {
                id: retryButton
                objectName: "serie-tentar"
                label: Tr.retry
                icon: "refresh"
                onPressed: page.state.retry()
            }
        }
    }
    LoadingLine {
        visible: page.state.loading
        x: page.contentLeft
    }
    Text {
        objectName: "no-seasons"
        visible: !page.state.loading && !page.state.failed && !page.state.hasSeasons
        x: page.contentLeft
        text: Tr.no_seasons
        textFormat: Text.PlainText
        font: Theme.t(26)
        color: Theme.textMuted
    }
    Column {
        visible: page.state.episodesShown
        width: page.width
        RowTitle {
            x: page.contentLeft
            name: Tr.fl_quno_episodes
        }
        Item { width: 1; height: 8 }
        NavLine {
            id: seasonsLine
            nav: page.nav
            name: "seasons"
            prefer: tabs.itemAt(page.state.season)
            width: page.width
            height: 64 + 8
            Flickable {
                id: tabFlick
                y: 4
                width: parent.width
                height: 64
                contentWidth: tabHolder.width + page.contentLeft + page.contentRight
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: tabHolder
                    x: page.contentLeft
                    y: 4
                    spacing: 12
                    Repeater {
                        id: tabs
                        model: page.state.seasons
                        delegate: SeasonTab {
                            required property string modelData
                            required property int index
                            objectName: "temporada-" + index
                            label: modelData
                            selected: index === page.state.season
                            onFocusTaken: page.state.selectSeason(index)
                            onChosen: page.state.selectSeason(index)
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 20 }
        NavLine {
            id: episodesLine
            nav: page.nav
            name: "episodes"
            width: page.width
            height: rowHolder.height
            prefer: page.state.preferEpisode >= 0 && rowRepeater.count > 0 && rowRepeater.itemAt(0)
                    ? rowRepeater.itemAt(0).nodeOf(page.state.preferEpisode) : null
            Column {
                id: rowHolder
                width: parent.width
                // Notifies only when another season is chosen.
                readonly property int season: page.state.season
                Repeater {
                    id: rowRepeater
                    // One row per season shown: a new season starts a new row,
                    // the same season keeps its row (cards, scroll) across rebuilds.
                    model: [rowHolder.season]
                    delegate: EpisodeRow {
                        required property int modelData
                        objectName: "season-" + modelData
                        seasonIndex: modelData
                        episodes: page.state.episodeList
                        initialIndex: page.state.initialEpisode
                        contentLeft: page.contentLeft
                        contentRight: page.contentRight
                        onPlay: (i) => page.state.playFromRow(i)
                    }
                }
            }
        }
    }

    Item { visible: similar.visible; width: 1; height: 40 }
    DetailsSimilarRow {
        id: similar
        frame: page
        visible: page.state.similar.length > 0
        items: page.state.similar
        onPicked: (i) => page.state.openSimilar(i)
    }
}
