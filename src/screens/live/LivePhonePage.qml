import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Live

// The live page on a phone held upright: one scrolling list below the video
// stage, with the channel search, the chips, the channel in view with its
// buttons, and one box per channel with its next programmes. The list keeps
// its place per category.
ListView {
    id: page
    required property LiveScreenState state
    objectName: "live-phone-page"
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    // Laid between the phone bars: its first line starts under the stage.
    property real barHeight: 64
    readonly property real stageRoom: (width - 32) * 364 / 648 + 96 - barHeight
    clip: true
    bottomMargin: 32
    spacing: 12
    cacheBuffer: 400
    model: page.state.channels

    readonly property var info: page.state.info
    readonly property string key: page.state.listKey
    property string shownKey: key
    property var places: ({})
    onKeyChanged: {
        places[shownKey] = contentY
        shownKey = key
        const back = places[key]
        Qt.callLater(() => {
            if (back !== undefined) page.contentY = back
            else page.positionViewAtBeginning()
        })
    }
    // No current row to keep in view: the page opens at its top.
    currentIndex: -1
    Component.onCompleted: positionViewAtBeginning()

    header: Column {
        x: 16
        width: page.width - 32
        spacing: 14
        topPadding: page.stageRoom
        bottomPadding: 6

        V2Search {
            objectName: "live-search"
            width: parent.width
            boxHeight: 52
            fontSize: 18
            hint: Tr.search_channel
            onEdited: (t) => page.state.searchEdited(t)
            onSubmitted: (t) => page.state.runSearch(t)
        }
        Flickable {
            objectName: "live-phone-chips"
            width: parent.width
            height: 48
            contentWidth: chipLine.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chipLine
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: page.state.phoneChips
                    V2Pill {
                        required property var modelData
                        objectName: "cat-" + modelData.key
                        text: modelData.label
                        icon: modelData.icon
                        selected: modelData.key === page.state.catKey
                        onTap: page.state.selectCat(modelData.key, modelData.adult)
                    }
                }
                V2Search {
                    objectName: "live-cat-filter"
                    width: 240
                    boxHeight: 44
                    fontSize: 16
                    hint: Tr.search_category
                    onEdited: (t) => page.state.setCategoryFilter(t)
                }
            }
        }
        Item {
            visible: page.info.shown === true
            width: parent.width
            height: infoRow.height
            Row {
                id: infoRow
                width: parent.width
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - programmeButton.width - favButton.width - 2 * parent.spacing
                    text: page.info.name || ""
                    textFormat: Text.PlainText
                    font: Theme.t(20, { w: 700 })
                    color: Theme.text
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                RoundBtn {
                    id: programmeButton
                    objectName: "live-programme"
                    icon: "calendar"
                    label: page.info.programmeLabel || ""
                }
                RoundBtn {
                    id: favButton
                    objectName: "live-fav"
                    icon: page.info.favourite === true ? "check" : "star"
                    label: Tr.favourites
                    onPressed: page.state.toggleFavourite(true)
                }
            }
        }
        V2Button {
            visible: page.info.shown === true
            objectName: "live-watch"
            label: page.info.watchLabel || ""
            icon: "play"
            primary: true
            onPressed: page.state.watchLive()
        }
        Text {
            width: parent.width
            text: page.state.listTitle + " · " + page.state.header
            textFormat: Text.PlainText
            font: Theme.t(16, { w: 700 })
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
        Text {
            visible: page.state.listCount === 0 && page.state.hasCatalog
            text: Tr.empty_category
            textFormat: Text.PlainText
            font: Theme.t(18)
            color: Theme.textSecondary
        }
    }

    delegate: Focusable {
        id: row
        required property int index
        required property string key
        required property string name
        required property bool playing
        required property var upcoming
        objectName: "ch-" + key
        x: 16
        width: page.width - 32
        height: lines.implicitHeight + 28
        alignment: 0.3
        onActivated: page.state.activateRow(row.index)

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: row.highlighted ? Theme.w(0.12) : Theme.w(0.04)
            border.width: row.playing ? 2 : 1
            border.color: row.playing ? Theme.accent : Theme.w(0.10)
        }
        Column {
            id: lines
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 4
            Text {
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                font: Theme.t(18, { w: 700 })
                color: Theme.text
                elide: Text.ElideRight
            }
            Repeater {
                model: row.upcoming
                Text {
                    required property string modelData
                    width: lines.width
                    text: modelData
                    textFormat: Text.PlainText
                    font: Theme.t(14)
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                }
            }
        }
    }
}
