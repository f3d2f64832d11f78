import QtQuick
import Quno.Kit

// The 2:3 poster tile of the movie and series grids, "My list", search results
// and similar titles. Highlighted, it shows its rating in a yellow label.
Focusable {
    id: root

    property string poster: ""
    property string title: ""
    // The rating value as the catalogue has it; shown through its short text.
    property string rating: ""
    // 0..1, or undefined for no progress bar.
    property var progress: undefined
    property bool bookmarked: false

    signal select()

    readonly property bool hasProgress: typeof progress === "number" && !isNaN(progress)
    readonly property string ratingLabel: CardText.ratingText(rating, Strings.lang)

    alignLeading: true
    implicitWidth: 240
    implicitHeight: width * 1.5
    onActivated: root.select()

    V2Art {
        width: root.width
        height: root.width * 1.5
        focused: root.highlighted
        radius: 20

        NetImage {
            anchors.fill: parent
            url: root.poster
            fallback: root.title
            fit: "cover"
            cacheWidth: 360
            fontSize: 0.12 * root.width
            background: Theme.placeholder
            radius: 20
        }
        Rectangle {
            anchors.fill: parent
            visible: root.hasProgress
            radius: 20
            gradient: Gradient {
                GradientStop { position: Math.max(0, 1 - 70 / Math.max(1, root.width * 1.5)); color: "#00000000" }
                GradientStop { position: 1; color: "#B3000000" }
            }
        }
        V2Bar {
            visible: root.hasProgress
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 14
            height: 4
            value: root.hasProgress ? root.progress : 0
        }
        Rectangle {
            visible: root.bookmarked
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 12
            width: 40
            height: 40
            radius: 20
            color: Theme.b(0.72)

            VytIcon {
                anchors.centerIn: parent
                name: "bookmark"
                filled: true
                size: 24
                color: Theme.accent
            }
        }
        Rectangle {
            objectName: "ratingLabel"
            visible: root.highlighted && root.ratingLabel !== ""
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.hasProgress ? 28 : 12
            width: ratingRow.implicitWidth + 24
            height: 34
            radius: 17
            color: Theme.accent

            Row {
                id: ratingRow
                anchors.centerIn: parent
                spacing: 6

                VytIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "star"
                    filled: true
                    size: 22
                    color: Theme.background
                }
                Text {
                    objectName: "ratingText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.ratingLabel
                    textFormat: Text.PlainText
                    font: Theme.t(20, {w: 700})
                    color: Theme.background
                }
            }
        }
    }
}
