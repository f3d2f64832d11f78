import QtQuick
import Quno.Kit

// A screen's background picture, darkened from the left and towards the
// bottom; `fadeEnd` is where the bottom reaches the full background.
Item {
    id: backdrop
    property string url: ""
    // Shown when `url` cannot be loaded.
    property string fallbackUrl: ""
    property real shown: 1
    property real fadeEnd: 0.9
    layer.enabled: true

    FillSwitcher {
        anchors.fill: parent
        key: backdrop.url
        visible: backdrop.url !== "" || backdrop.fallbackUrl !== ""
        opacity: backdrop.shown * 0.58
        duration: 220
        component: Component {
            NetImage {
                // Each picture keeps the address it was made for.
                Component.onCompleted: {
                    url = backdrop.url
                    fallbackUrl = backdrop.fallbackUrl
                }
                cacheWidth: 1280
            fontSize: 48
            alignment: Qt.AlignHCenter | Qt.AlignTop
                background: Theme.placeholder
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.06; color: Theme.b(1) }
            GradientStop { position: 0.32; color: Theme.b(0.9) }
            GradientStop { position: 0.62; color: Theme.b(0.4) }
            GradientStop { position: 0.8; color: Theme.b(0.15) }
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.b(0.7) }
            GradientStop { position: 0.2; color: Theme.b(0) }
            GradientStop { position: Math.max(0.2, backdrop.fadeEnd - 0.26); color: Theme.b(0) }
            GradientStop { position: backdrop.fadeEnd; color: Theme.b(1) }
        }
    }
}
