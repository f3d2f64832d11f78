import QtQuick
import Quno.Kit
import Quno.Shell

// The "Similar" line of a details page: poster cards that open their title.
Item {
    id: line
    required property Item frame
    // {image, name, rating}
    property var items: []
    signal picked(int index)

    objectName: "detalhes-parecidos"
    width: parent ? parent.width : 0
    height: 50 + 340

    NavLine {
        id: navLine
        nav: line.frame.nav
        name: "similar"
        anchors.fill: parent

        RowTitle {
            x: line.frame.contentLeft
            name: Tr.fl_similar
        }
        ListView {
            y: 50
            width: line.width
            height: 340
            orientation: ListView.Horizontal
            keyNavigationEnabled: false
            clip: false
            spacing: 24
            leftMargin: line.frame.contentLeft
            rightMargin: line.frame.contentRight
            topMargin: 12
            boundsBehavior: Flickable.StopAtBounds
            model: line.items
            delegate: PosterCard {
                required property var modelData
                required property int index
                width: 200
                poster: modelData.image
                title: modelData.name
                rating: modelData.rating
                onSelect: line.picked(index)
            }
        }
    }
}
