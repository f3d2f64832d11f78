import QtQuick
import Quno.Kit
import Quno.Shell

// The navigation's first route: one screen at a time for the session's phase,
// the old one fading out as the new one fades in; a screen with the same key
// stays.
Item {
    id: page
    property RootState rootState
    readonly property string key: rootState ? rootState.screenKey : ""
    property int current: -1

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Loader {
        id: slot0
        objectName: "root-slot-0"
        anchors.fill: parent
        opacity: 0
        visible: opacity > 0 || enabled
        focus: page.current === 0
        enabled: page.current === 0
        Behavior on opacity { NumberAnimation { duration: 220 } }
        onOpacityChanged: if (opacity === 0 && page.current !== 0) source = ""
    }
    Loader {
        id: slot1
        objectName: "root-slot-1"
        anchors.fill: parent
        opacity: 0
        visible: opacity > 0 || enabled
        focus: page.current === 1
        enabled: page.current === 1
        Behavior on opacity { NumberAnimation { duration: 220 } }
        onOpacityChanged: if (opacity === 0 && page.current !== 1) source = ""
    }

    function swap() {
        if (!rootState || key === "")
            return
        const next = current === 0 ? slot1 : slot0
        const old = current === 0 ? slot0 : (current === 1 ? slot1 : null)
        next.setSource(rootState.screenSource, rootState.screenProperties)
        current = current === 0 ? 1 : 0
        next.opacity = 1
        if (old)
            old.opacity = 0
        if (key === "home")
            Nav.warmPages(page)
    }

    onKeyChanged: swap()
    Component.onCompleted: swap()
}
