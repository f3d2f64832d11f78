import QtQuick
import Quno.Kit

// Draws the route stack: the top page and whatever sits over it; pages below
// stay built (and keep their state) but are hidden. Only the top route takes
// input. The toast sits over every route.
Item {
    id: view
    required property RouteStack routes

    Repeater {
        model: view.routes
        delegate: Loader {
            id: slot
            required property Route route
            required property int index
            required property bool shown

            width: view.width
            height: view.height
            z: index
            visible: shown
            enabled: index === view.routes.depth - 1

            Component.onCompleted: {
                if (route.component) {
                    sourceComponent = route.component
                } else {
                    setSource(route.source, route.properties)
                }
            }
            onLoaded: {
                if (route.component) {
                    const props = route.properties
                    for (const name in props)
                        item[name] = props[name]
                }
                route.attach(item)
            }
        }
    }

    ToastLayer {
        z: 1000000
    }
}
