import QtQuick
import Quno.Kit
import Quno.Shell

// The head of a details page: kicker, title, meta row, plot and the buttons
// line (the items given as children).
Column {
    id: header
    required property Item frame
    property string kicker: ""
    property string kickerIcon: "film"
    property string title: ""
    property var metaTexts: []
    property string age: ""
    property string rating: ""
    property var tags: []
    property string plot: ""
    property int plotLines: 2
    property real minHeight: 0
    property string banner: ""
    default property alias buttons: flow.data
    // A button of the buttons line has the focus.
    readonly property bool buttonsFocused: frame.nav.lineOf(Window.activeFocusItem) === "buttons"

    readonly property bool phone: frame.phone
    readonly property real s: frame.s

    width: parent ? parent.width : 0

    DetailsBanner {
        visible: header.phone
        image: header.banner
        fallbackImage: header.frame.backdropFallback
        width: header.width
    }
    Item { visible: header.phone; width: 1; height: 4 }

    Item {
        x: header.frame.contentLeft
        width: Math.min(1200, header.width - header.frame.contentLeft - header.frame.contentRight)
        height: Math.max(header.minHeight, inner.height)

        Column {
            id: inner
            width: parent.width

            Kicker {
                text: header.kicker
                icon: header.kickerIcon
                width: Math.min(implicitWidth, parent.width)
            }
            Item { width: 1; height: 18 * header.s }
            Text {
                objectName: "details-title"
                width: Math.min(1140, parent.width)
                text: header.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.text
                font: Theme.serif(header.phone ? 30 : (header.title.length <= 22 ? 112 : 84) * header.s)
                lineHeight: 0.95
            }
            Item { width: 1; height: header.frame.tall ? 24 : 18 }
            DetailsMetaRow {
                width: parent.width
                texts: header.metaTexts
                age: header.age
                rating: header.rating
                tags: header.tags
            }
            Item { visible: header.plot !== ""; width: 1; height: 22 }
            Text {
                objectName: "details-plot"
                visible: header.plot !== ""
                width: Math.min(860, parent.width)
                text: header.plot
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: header.plotLines
                elide: Text.ElideRight
                color: Theme.textSecondary
                font: Theme.t(header.phone ? 16 : 23)
            }
            Item { width: 1; height: header.frame.tall ? 36 : 26 }
            NavLine {
                nav: header.frame.nav
                name: "buttons"
                width: parent.width
                height: flow.height
                Flow {
                    id: flow
                    width: parent.width
                    spacing: 14
                }
            }
        }
    }
}
