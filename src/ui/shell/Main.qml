import QtQuick
import Quno.Kit

// The root view: the environment and the scaled canvas around the navigation.
Item {
    id: root
    required property RouteStack routes

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    VytEnv {
        id: env
        anchors.fill: parent
        isTv: Strings.isTv

        VytCanvas {
            anchors.fill: parent

            RouteView {
                routes: root.routes
            }
        }
    }
}
