import QtQuick
import Quno.Kit

// The two ways in: partner and device address. Activating a tab switches.
Rectangle {
    id: tabs
    property string mode: "mac"
    signal chosen(string mode)
    width: row.width + 12
    height: 76
    radius: 38
    color: Theme.w(0.06)
    border.width: 1
    border.color: Theme.w(0.1)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Repeater {
            model: [{mode: "partner", label: Tr.login_tab_partner, icon: "user"},
                    {mode: "mac", label: Tr.login_tab_mac, icon: "tv"}]
            delegate: Focusable {
                id: tab
                required property var modelData
                objectName: "tab-" + modelData.mode
                readonly property bool chosen: tabs.mode === modelData.mode
                width: content.width + 56
                height: 64
                onActivated: tabs.chosen(modelData.mode)
                BoxShadow {
                    anchors.fill: parent
                    kind: BoxShadow.Focus
                    radius: 32
                    opacity: tab.highlighted ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 120 } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 32
                    color: tab.highlighted ? Theme.accent : (tab.chosen ? Theme.w(0.12) : "transparent")
                    Behavior on color { ColorAnimation { duration: 120 } }
                }
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 12
                    VytIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: tab.modelData.icon
                        size: 26
                        color: tab.highlighted ? Theme.background : (tab.chosen ? Theme.text : Theme.textMuted)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.label
                        textFormat: Text.PlainText
                        color: tab.highlighted ? Theme.background : (tab.chosen ? Theme.text : Theme.textMuted)
                        font: Theme.t(24, {w: 600})
                    }
                }
            }
        }
    }
}
