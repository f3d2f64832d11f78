import QtQuick
import Quno.Kit

// Counts nothing itself: the owner gives the seconds left on every position.
Item {
    id: card
    objectName: "next-up-card"
    property int secondsLeft: 0
    property string title
    property bool holdsFocus: false
    // 0 watch, 1 decline; kept across the owner's updates.
    property int chosen: 0
    signal watch()
    signal decline()
    signal showControls()

    // On a phone in portrait: at most the screen less 32 across, padding 20.
    property real maxWidth: 800
    readonly property bool portrait: PhonePortrait.active
    readonly property real padX: portrait ? 20 : 36
    readonly property real padY: portrait ? 20 : 32
    width: portrait ? maxWidth : Math.max(560, Math.min(800, column.implicitWidth + 72))
    height: column.implicitHeight + 2 * padY
    activeFocusOnTab: false

    function focusChosen() {
        if (!card.holdsFocus) return
        (card.chosen === 0 ? watchButton : noButton).forceActiveFocus()
    }
    onHoldsFocusChanged: if (holdsFocus) Qt.callLater(card.focusChosen)
    Component.onCompleted: if (holdsFocus) Qt.callLater(card.focusChosen)

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Left:
            card.chosen = 0
            watchButton.forceActiveFocus()
            event.accepted = true
            break
        case Qt.Key_Right:
            card.chosen = 1
            noButton.forceActiveFocus()
            event.accepted = true
            break
        case Qt.Key_Up:
        case Qt.Key_Down:
            if (!event.isAutoRepeat) card.showControls()
            event.accepted = true
            break
        case Qt.Key_Select:
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (!event.isAutoRepeat) {
                if (card.chosen === 0) card.watch()
                else card.decline()
            }
            event.accepted = true
            break
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: "#141414"
        border.width: 1.5
        border.color: Theme.w(0.12)
    }
    Column {
        id: column
        x: card.padX
        y: card.padY
        width: card.width - 2 * card.padX
        spacing: 16
        Text {
            text: Tr.fill(Tr.next_up_in, {n: card.secondsLeft})
            textFormat: Text.PlainText
            width: parent.width
            elide: Text.ElideRight
            font: Theme.mono(card.portrait ? 15 : 22)
            color: Theme.accent
            lineHeight: 1.2
        }
        Text {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font: Theme.serif(card.portrait ? 28 : 48)
            lineHeight: 1.05
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.text
        }
        Flow {
            width: parent.width
            spacing: card.portrait ? 12 : 20
            // While the card does not hold the focus its buttons take none (keys
            // pass the card by), but a tap still runs them.
            Item {
                width: watchButton.width
                height: watchButton.height
                WideButton {
                    id: watchButton
                    objectName: "next-watch"
                    label: Tr.next_up_watch
                    icon: "play"
                    width: implicitWidth
                    enabled: card.holdsFocus
                    onFocusGained: card.chosen = 0
                    onTriggered: card.watch()
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !card.holdsFocus
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.watch()
                }
            }
            Item {
                width: noButton.width
                height: noButton.height
                WideButton {
                    id: noButton
                    objectName: "next-no"
                    label: Tr.next_up_no
                    width: implicitWidth
                    enabled: card.holdsFocus
                    onFocusGained: card.chosen = 1
                    onTriggered: card.decline()
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !card.holdsFocus
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.decline()
                }
            }
        }
    }
}
