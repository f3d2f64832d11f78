import QtQuick
import Quno.Kit

// A sheet route: a barrier and a full-height panel against the right edge
// that slides in from a little to the right. Its content takes the focus at once.
Item {
    id: frame

    property Route route
    readonly property DialogHandle dialog: route ? route.state : null
    readonly property bool phone: PhonePortrait.active
    readonly property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    property Item content: null
    property real shown: 0

    Component.onCompleted: {
        shown = 1
        scope.forceActiveFocus()
        load()
    }
    // The route is handed over once the frame exists.
    onDialogChanged: load()
    Behavior on shown { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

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
        width: Math.min(660, frame.width)
        height: frame.height
        x: frame.width - width + (1 - frame.shown) * 0.15 * width
        opacity: frame.shown

        // The shadow thrown to the left.
        Rectangle {
            width: 32
            height: parent.height
            x: -32 - 8 + 16
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: "#80000000" }
            }
        }

        Rectangle {
            anchors.fill: parent
            color: Theme.raised
            MouseArea { anchors.fill: parent }
        }

        // Clips a little outside the content, so a focused control stays whole.
        Flickable {
            id: scroller
            readonly property real slack: 16
            x: (frame.phone ? 20 : 64) - slack
            y: (frame.phone ? 48 : 80) - slack
            width: panel.width - 2 * x
            height: panel.height - y - (frame.phone ? 24 + frame.keyboardInset : 64) + slack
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
