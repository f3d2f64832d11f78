import QtQuick
import Quno.Kit
import Quno.Shell

// A page route's page: the view on an opaque surface, faded in over 180 ms,
// with the touch back controls (a round back button and a left-edge swipe)
// while the viewer uses touch off a television. The view is made in slices
// between frames, so that opening a screen never holds the loop for long;
// until it is made the page is not `ready` and the page below stays drawn.
Item {
    id: page
    property url pageSource
    property var pageProperties: ({})
    property bool touchBack: true
    readonly property Item view: content.item
    readonly property bool ready: content.status !== Loader.Loading

    readonly property bool phone: PhonePortrait.active
    // The canvas scale: window pixels per logical pixel.
    readonly property real s: Window.window && width > 0 ? Math.max(0.01, Window.window.width / width) : 1
    readonly property real a: phone ? 56 : Math.max(48 / s, 72)
    readonly property bool touchShown: touchBack && !TvKeys.modoControle && !VytEnv.isTv

    opacity: 0
    NumberAnimation on opacity { id: fadeIn; running: false; from: 0; to: 1; duration: 180 }
    onReadyChanged: if (ready) fadeIn.start()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Loader {
        id: content
        anchors.fill: parent
        focus: true
        asynchronous: true
        Component.onCompleted: {
            setSource(page.pageSource, page.pageProperties)
            if (page.ready) fadeIn.start()
        }
    }

    EdgeSwipeBack {
        objectName: "edge-back"
        visible: page.touchShown
        x: 0
        y: page.a
        width: 20 / page.s
        height: page.height - page.a
        screenWidth: page.width
        onBack: Nav.maybePop(page)
    }

    Item {
        objectName: "touch-back"
        visible: page.touchShown
        width: page.a
        height: page.a
        TapHandler { onTapped: Nav.maybePop(page) }
        Rectangle {
            x: page.phone ? 4 : 10
            y: x
            width: page.phone ? 44 : 52
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.7)
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.12)
            VytIcon {
                anchors.centerIn: parent
                name: "chevron"
                size: 26
                rotation: 180
            }
        }
    }
}
