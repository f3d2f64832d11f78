import QtQuick
import Quno.Kit
import Quno.Shell

// The side menu: one entry per section, 120 wide collapsed and 360 expanded
// (while it holds the focus), over a fading background.
Item {
    id: nav
    objectName: "side-nav"
    required property ShellFocus shellFocus
    property int current: -1
    signal picked(int section)

    readonly property bool expanded: shellFocus.expanded
    width: expanded ? 360 : 120
    clip: true
    Behavior on width { NumberAnimation { duration: 380; easing.type: Easing.OutCubic } }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.b(nav.expanded ? 0.97 : 0.5) }
            GradientStop { position: nav.expanded ? 0.6 : 0.01; color: Theme.b(nav.expanded ? 0.97 : 0.5) }
            GradientStop { position: 1; color: Theme.b(0) }
        }
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        Repeater {
            model: Sections.items
            delegate: Item {
                id: slot
                required property var modelData
                width: 360
                height: entry.height + (nav.height >= 900 ? 8 : 4)
                NavItem {
                    id: entry
                    section: slot.modelData.section
                    name: slot.modelData.name
                    icon: slot.modelData.icon
                    label: slot.modelData.label
                    isCurrent: slot.modelData.section === nav.current
                    expanded: nav.expanded
                    shellFocus: nav.shellFocus
                    onActivated: nav.picked(section)
                }
            }
        }
    }
}
