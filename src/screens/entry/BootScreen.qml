import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Entry

// While the session asks the panel and opens the list: the lens, the load
// steps with their progress, and the version.
Item {
    id: screen
    objectName: "boot-screen"

    BootState { id: boot }
    BackHook { handler: () => boot.back() }

    readonly property real s: Math.max(0.62, Math.min(1.0, height / 1080))

    // Holds the focus so that Back reaches the screen.
    Focusable {
        objectName: "boot"
        width: 1
        height: 1
        autofocus: true
    }

    Item {
        id: area
        y: 168 * screen.s
        width: parent.width
        height: parent.height - y - (44 + 54 * screen.s)
        readonly property real lensSize: Math.max(120 * screen.s, Math.min(380 * screen.s, height - 58 * screen.s - 385))

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 58 * screen.s

            QunoLens {
                anchors.horizontalCenter: parent.horizontalCenter
                size: area.lensSize
                orbitText: Tr.fl_quno_loading_ring
                inner: Component {
                    Item {
                        VytLogo {
                            anchors.centerIn: parent
                            size: 0.16 * area.lensSize
                        }
                    }
                }
            }

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 620
                height: boot.empty ? loading.height : steps.height
                Text {
                    id: loading
                    visible: boot.empty
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.open_loading.toUpperCase()
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font: Theme.mono(22, {spacing: 0.2})
                }
                BootSteps {
                    id: steps
                    visible: !boot.empty
                    width: 620
                    boot: boot
                }
            }
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 54 * screen.s
        text: boot.version
        textFormat: Text.PlainText
        color: Theme.textMuted
        font: Theme.mono(18)
    }
}
