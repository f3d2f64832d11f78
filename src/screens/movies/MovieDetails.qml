import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Movies

// The details page of one movie: its header with the play, resume and "My
// list" buttons, then other versions, the cast and similar movies. Every
// decision is the state's.
DetailsPage {
    id: page
    required property MovieDetailsState state
    property string streamId: ""
    property string name: ""
    objectName: "movie-details"
    focus: true
    backdrop: state.backdrop
    backdropFallback: state.poster
    bottomPadding: 72
    nav.order: state.lineOrder

    Component.onCompleted: state.start()
    Component.onDestruction: state.dispose()

    DetailsHeader {
        id: header
        frame: page
        kicker: page.state.kicker
        kickerIcon: "film"
        title: page.state.title
        metaTexts: page.state.metaTexts
        age: page.state.age
        rating: page.state.rating
        tags: page.state.tags
        plot: page.state.plot
        plotLines: page.phone ? 4 : page.tall ? 3 : 2
        banner: page.state.backdrop
        onButtonsFocusedChanged: page.state.buttonsFocus(buttonsFocused)

        Column {
            spacing: 12
            V2Button {
                id: watch
                objectName: "filme-assistir"
                primary: true
                icon: "play"
                autofocus: true
                label: page.state.hasResume ? Tr.continue_at : Tr.watch
                value: page.state.hasResume ? page.state.resumeText : ""
                onPressed: page.state.playPrimary()
            }
            V2Bar {
                objectName: "resume-bar"
                visible: page.state.resumeProgress >= 0
                width: watch.width
                height: 5
                value: Math.max(0, page.state.resumeProgress)
            }
        }
        RoundBtn {
            objectName: "filme-inicio"
            visible: page.state.hasResume
            icon: "restart"
            label: Tr.from_start
            onPressed: page.state.play(0)
        }
        DetailsFavorite {
            favorite: page.state.favorite
            onPressed: page.state.toggleFavorite()
        }
        Item {
            visible: page.state.loading
            width: 36
            height: watch.height
            V2Spinner {
                anchors.centerIn: parent
                size: 36
                stroke: 4
                color: Theme.accent
            }
        }
    }

    Item { visible: versions.visible; width: 1; height: 40 }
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
    Item { visible: cast.visible; width: 1; height: 32 }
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
    Item { visible: similar.visible; width: 1; height: 40 }
    DetailsSimilarRow {
        id: similar
        frame: page
        visible: page.state.similar.length > 0
        items: page.state.similar
        onPicked: (i) => page.state.openSimilar(i)
    }
}
