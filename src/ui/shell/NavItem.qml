import QtQuick
import Quno.Kit
import Quno.Shell

// One entry of the side menu: the current-section bar, the icon and the label
// (shown while the menu is expanded).
Focusable {
    id: entry
    property int section: 0
    property string name: ""
    property string icon: ""
    property string label: ""
    property bool isCurrent: false
    property bool expanded: false
    required property ShellFocus shellFocus

    objectName: "nav-" + name
    width: expanded ? 360 : 120
    height: 64
    revealOnFocus: false

    Component.onCompleted: shellFocus.addEntry(section, entry)
    Component.onDestruction: shellFocus.removeEntry(entry)
    Keys.onPressed: (event) => {
        if (entry.shellFocus.menuKey(event.key, entry))
            event.accepted = true
    }

    Rectangle {
        x: 0
        y: 18
        width: 5
        height: 28
        radius: 2.5
        color: Theme.accent
        opacity: entry.isCurrent ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    Row {
        x: 60
        anchors.verticalCenter: parent.verticalCenter
        spacing: 30
        Item {
            width: 36
            height: 36
            anchors.verticalCenter: parent.verticalCenter
            VytIcon {
                anchors.centerIn: parent
                name: entry.icon
                size: 34
                filled: entry.isCurrent || entry.highlighted
                color: entry.isCurrent ? Theme.accent : (entry.highlighted ? Theme.text : Theme.w(0.5))
                scale: entry.highlighted ? 1.15 : 1
                Behavior on scale { NumberAnimation { duration: 300 } }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.label
            textFormat: Text.PlainText
            font: Theme.t(27, {w: 600})
            lineHeight: 1.0
            elide: Text.ElideRight
            width: 230
            color: entry.highlighted ? Theme.text : Theme.w(0.55)
            opacity: entry.expanded ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
        }
    }
}
