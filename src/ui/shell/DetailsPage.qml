import QtQuick
import Quno.Kit
import Quno.Shell

// The frame of the movie and series pages: the backdrop, and over it one
// vertically scrolling page of lines moved through by `nav`. Back from a lower
// line returns to the top of the page first; Back from the buttons leaves.
StagedBack {
    id: frame
    property string backdrop: ""
    // The title's own picture from the list, shown when the backdrop cannot be.
    property string backdropFallback: ""
    property real bottomPadding: 72
    readonly property alias nav: lineNav
    readonly property alias flick: page
    default property alias content: column.data

    readonly property bool phone: PhonePortrait.active
    readonly property bool tall: height >= 1000
    readonly property real s: Math.max(0.62, Math.min(1.0, height / 1080))
    readonly property real contentLeft: phone ? 16 : 180
    readonly property real contentRight: phone ? 16 : 96
    readonly property real topPadding: phone ? 64 : tall ? 140 : 110

    isStage: function(item) { return lineNav.below(item) }
    onBack: page.contentY = 0
    onFallback: {
        const f = lineNav.first()
        if (f) f.forceActiveFocus()
    }

    LineNav {
        id: lineNav
        flickable: page
    }

    SectionScaffold {
        anchors.fill: parent
        section: -1

        QunoBackdrop {
            objectName: "details-backdrop"
            anchors.fill: parent
            visible: !frame.phone
            url: frame.phone ? "" : frame.backdrop
            fallbackUrl: frame.phone ? "" : frame.backdropFallback
        }

        Flickable {
            id: page
            objectName: "details-scroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: frame.topPadding + column.height + frame.bottomPadding
            boundsBehavior: Flickable.StopAtBounds
            Keys.onPressed: (event) => {
                if (lineNav.onKey(event.key)) event.accepted = true
            }

            Column {
                id: column
                y: frame.topPadding
                width: page.width
            }
        }

        // What scrolls up fades out under the header.
        Rectangle {
            visible: !frame.phone && page.contentY > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: frame.topPadding
            gradient: Gradient {
                GradientStop { position: 0.55; color: Theme.background }
                GradientStop { position: 1.0; color: Theme.b(0) }
            }
        }
    }
}
