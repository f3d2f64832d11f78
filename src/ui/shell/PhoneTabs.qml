import QtQuick
import Quno.Kit
import Quno.Shell

// Phone portrait: the bottom tabs of home, live, movies, series and search.
Rectangle {
    id: bar
    objectName: "mobile-tabs"
    property int current: -1
    signal picked(int section)
    height: 64
    color: Theme.raised

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.w(0.08)
    }

    Row {
        anchors.fill: parent
        Repeater {
            model: Sections.tabs
            delegate: Item {
                id: tab
                required property var modelData
                readonly property bool isCurrent: modelData.section === bar.current
                objectName: "tab-" + modelData.name
                width: bar.width / Math.max(1, Sections.tabs.length)
                height: bar.height
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.checked: isCurrent
                TapHandler { onTapped: bar.picked(tab.modelData.section) }
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    VytIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tab.modelData.icon
                        size: 24
                        filled: tab.isCurrent
                        color: tab.isCurrent ? Theme.accent : Theme.w(0.6)
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: tab.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        text: tab.modelData.label
                        textFormat: Text.PlainText
                        font: Theme.t(12, {w: 600})
                        elide: Text.ElideRight
                        color: tab.isCurrent ? Theme.accent : Theme.w(0.6)
                    }
                }
            }
        }
    }
}
