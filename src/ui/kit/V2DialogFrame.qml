import QtQuick
import Quno.Kit

// A dialog route: the dimming barrier and the centred card around the
// dialog's content. The content sits in a focus scope that takes the focus at
// once, so its autofocus control gets it and the screen below is out of reach.
Item {
    id: frame

    property Route route
    readonly property DialogHandle dialog: route ? route.state : null
    readonly property bool phone: PhonePortrait.active
    readonly property real inner: phone ? 20 : 64
    // The system keyboard, when one is open, pushes the card up.
    readonly property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    property Item content: null

    opacity: 0
    Component.onCompleted: {
        opacity = 1
        scope.forceActiveFocus()
        load()
    }
    // The route is handed over once the frame exists.
    onDialogChanged: load()
    Behavior on opacity { NumberAnimation { duration: 160 } }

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
        content.width = Qt.binding(() => body.width)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.b(0.84)
        Accessible.role: Accessible.Button
        Accessible.name: "fechar"
        MouseArea {
            anchors.fill: parent
            onClicked: if (frame.dialog) frame.dialog.barrierTapped()
        }
    }

    BoxShadow {
        anchors.fill: card
        kind: BoxShadow.Card
        radius: card.radius
    }

    Rectangle {
        id: card
        width: Math.min(frame.dialog ? frame.dialog.width : 820, frame.width - 48)
        height: Math.min(body.height + 2 * frame.inner, frame.height - 48 - frame.keyboardInset)
        x: (frame.width - width) / 2
        y: Math.max(24, (frame.height - frame.keyboardInset - height) / 2)
        color: Theme.raised
        radius: 28
        border.width: 1.5
        border.color: Theme.w(0.08)

        // Taps on the card stay on the card.
        MouseArea { anchors.fill: parent }

        // Clips a little outside the content, so a focused control's growth,
        // ring and shadow stay whole.
        Flickable {
            id: scroller
            readonly property real slack: Math.min(16, frame.inner)
            anchors.fill: parent
            anchors.margins: frame.inner - slack
            contentWidth: width
            contentHeight: body.height + 2 * slack
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Item {
                id: body
                x: scroller.slack
                y: scroller.slack
                width: scroller.width - 2 * scroller.slack
                height: frame.content ? frame.content.implicitHeight : 0

                FocusScope {
                    id: scope
                    anchors.fill: parent
                    focus: true
                }
            }
        }
    }
}
