import QtQuick
import Quno.Kit

// A one-line loading indicator.
Row {
    spacing: 16

    V2Spinner {
        anchors.verticalCenter: parent.verticalCenter
        size: 32
        stroke: 4
        color: Theme.accent
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: Tr.loading_short
        textFormat: Text.PlainText
        font: Theme.t(24)
        color: Theme.textMuted
    }
}
