import QtQuick
import Quno.Kit

// A sheet route that rises from the bottom edge: a barrier and a panel as
// high as its content (scrolling when the screen is shorter), with rounded
// top corners. Its content takes the focus at once.
Item {
    id: frame

    property Route route
    readonly property DialogHandle dialog: route ? route.state : null
    readonly property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real padTop: 24
    readonly property real padBottom: 24 + keyboardInset
    property Item content: null
    property real shown: 0

    Component.onCompleted: {
        shown = 1
        scope.forceActiveFocus()
        load()
    }
    // The route is handed over once the frame exists.
    onDialogChanged: load()
    Behavior on shown { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    function load() {
        if (!dialog || content) return
        const component = dialog.component ? dialog.component : Qt.createComponent(dialog.source)
        if (component.status === Component.Error) {
            console.warn(component.errorString())
            return
        }
        content = component.createObject(scope, dialog.properties)
        if (!content) return
        if ("dialog" in content) content.dialog = dialog
        content.width = Qt.binding(() => scope.width)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.b(0.6)
        opacity: frame.shown
        Accessible.role: Accessible.Button
        Accessible.name: "fechar"
        MouseArea {
            anchors.fill: parent
            onClicked: if (frame.dialog) frame.dialog.barrierTapped()
        }
    }

    Item {
        id: panel
        objectName: "bottom-sheet"
        width: Math.min(640, frame.width)
        height: Math.min(frame.height - 48, scroller.contentHeight + frame.padTop + frame.padBottom - 2 * scroller.slack)
        x: (frame.width - width) / 2
        y: frame.height - frame.shown * height

        Rectangle {
            anchors.fill: parent
            radius: 28
            color: Theme.raised
            MouseArea { anchors.fill: parent }
        }
        // Square lower corners: the panel stands on the bottom edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 28
            color: Theme.raised
        }

        // Clips a little outside the content, so a focused control stays whole.
        Flickable {
            id: scroller
            readonly property real slack: 16
            x: 20 - slack
            y: frame.padTop - slack
            width: panel.width - 2 * x
            height: panel.height - y - frame.padBottom + slack
            contentWidth: width
            contentHeight: (frame.content ? frame.content.implicitHeight : 0) + 2 * slack
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            FocusScope {
                id: scope
                x: scroller.slack
                y: scroller.slack
                width: scroller.width - 2 * scroller.slack
                height: frame.content ? frame.content.implicitHeight : 0
                focus: true
            }
        }
    }
}
