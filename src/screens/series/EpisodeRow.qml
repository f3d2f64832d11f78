import QtQuick
import Quno.Kit

// The episodes of one season: a horizontal row of cards, or in phone portrait
// a column of lines. A new season gets a new row starting at its own episode.
Item {
    id: row
    // Keyed by episode id, each entry {id, number, badge, title, meta, plot,
    // image, progress, watched}; changed in place, so the cards stay.
    property KeyedList episodes: null
    property int initialIndex: 0
    property int seasonIndex: 0
    property real contentLeft: 180
    property real contentRight: 96
    signal play(int index)

    readonly property bool phone: PhonePortrait.active
    function nodeOf(i) {
        return phone ? (column.itemAt(i) || null) : (list.itemAtIndex(i) || null)
    }

    width: parent ? parent.width : 0
    height: phone ? column.height + 8 : 16 + 359

    ListView {
        id: list
        visible: !row.phone
        y: 16
        width: row.width
        height: 359
        orientation: ListView.Horizontal
        keyNavigationEnabled: false
        clip: false
        spacing: 28
        leftMargin: row.contentLeft
        rightMargin: row.contentRight
        cacheBuffer: 2000
        boundsBehavior: Flickable.StopAtBounds
        model: row.phone ? null : row.episodes
        Component.onCompleted: {
            const start = row.initialIndex <= 3 ? 0 : (row.initialIndex - 3) * 432
            contentX = originX - leftMargin + start
        }
        delegate: EpisodeCard {
            required property var entry
            required property int index
            objectName: "episodio-" + row.seasonIndex + "-" + index
            number: entry.number
            badge: entry.badge
            title: entry.title
            meta: entry.meta
            plot: entry.plot
            image: entry.image
            progress: entry.progress
            watched: entry.watched
            onActivated: row.play(index)
        }
    }
    Column {
        visible: row.phone
        y: 8
        x: row.contentLeft
        width: row.width - row.contentLeft - row.contentRight
        spacing: 16
        Repeater {
            id: column
            model: row.phone ? row.episodes : null
            delegate: EpisodeLine {
                required property var entry
                required property int index
                objectName: "episode-line-" + index
                width: parent ? parent.width : 0
                number: entry.number
                badge: entry.badge
                title: entry.title
                meta: entry.meta
                plot: entry.plot
                image: entry.image
                progress: entry.progress
                watched: entry.watched
                onActivated: row.play(index)
            }
        }
    }
}
