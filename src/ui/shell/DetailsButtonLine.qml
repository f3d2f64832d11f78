import QtQuick
import Quno.Kit
import Quno.Shell

// A titled line of secondary buttons (other versions, cast) registered with
// the page's line navigation. `labels` are the buttons; `values` their
// trailing texts.
Item {
    id: line
    required property Item frame
    property string title: ""
    property var labels: []
    property var values: []
    signal picked(int index)

    property alias name: navLine.name
    width: parent ? parent.width : 0
    height: 50 + 6 + 72

    NavLine {
        id: navLine
        nav: line.frame.nav
        anchors.fill: parent

        RowTitle {
            x: line.frame.contentLeft
            name: line.title
        }
        ListView {
            id: list
            y: 56
            x: 0
            width: line.width
            height: 72
            orientation: ListView.Horizontal
            keyNavigationEnabled: false
            clip: false
            spacing: 14
            leftMargin: line.frame.contentLeft
            rightMargin: line.frame.contentRight
            boundsBehavior: Flickable.StopAtBounds
            model: line.labels
            delegate: Item {
                required property string modelData
                required property int index
                width: button.width
                height: 72
                V2Button {
                    id: button
                    anchors.verticalCenter: parent.verticalCenter
                    label: modelData
                    value: line.values && index < line.values.length ? line.values[index] : ""
                    buttonHeight: 56
                    padding: 24
                    fontSize: 22
                    onPressed: line.picked(index)
                }
            }
        }
    }
}
