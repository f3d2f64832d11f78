import QtQuick
import Quno.Kit

// The app's toast, over every route: a card near the bottom that takes
// neither taps nor the focus.
Item {
    id: layer
    anchors.fill: parent
    enabled: false

    BoxShadow {
        anchors.fill: card
        kind: BoxShadow.Card
        radius: card.radius
        visible: card.visible
    }

    Rectangle {
        id: card
        objectName: "toast"
        visible: Toasts.shown
        width: Math.min(720, layer.width - 32)
        height: column.implicitHeight + 2 * 26
        x: (layer.width - width) / 2
        y: layer.height - 64 - height
        color: Theme.raised
        radius: 20
        border.width: 1.5
        border.color: Theme.w(0.1)

        Column {
            id: column
            x: 32
            y: 26
            width: card.width - 64
            spacing: 4

            Text {
                width: column.width
                text: Toasts.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Theme.t(26, {w: 700})
                color: Theme.text
            }
            Text {
                width: column.width
                visible: Toasts.text !== ""
                text: Toasts.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Theme.t(24, {w: 600})
                color: Theme.textSecondary
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.4
            }
        }
    }
}
