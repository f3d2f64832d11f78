import QtQuick
import Quno.Kit

// Stands in for the screens until they land.
Item {
    id: page

    Column {
        anchors.centerIn: parent
        spacing: 24

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.app_name
            textFormat: Text.PlainText
            color: Theme.accent
            font: Theme.serif(160)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.loading_content
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font: Theme.t(32, {w: 500})
        }
    }
}
