import QtQuick
import Quno.Shell

// A strip along the left edge: a rightward drag longer than a quarter of the
// screen, or a quick flick past 24, goes back. Other views still get the
// pointer.
Item {
    id: strip
    property real screenWidth: 0
    property real dragged: 0
    property real speed: 0
    signal back()

    DragHandler {
        target: null
        yAxis.enabled: false
        grabPermissions: PointerHandler.CanTakeOverFromAnything | PointerHandler.ApprovesTakeOverByAnything
        onTranslationChanged: strip.dragged = translation.x
        onCentroidChanged: if (active) strip.speed = centroid.velocity.x
        onActiveChanged: {
            if (active) {
                strip.dragged = 0
                strip.speed = 0
                return
            }
            const goes = Nav.swipeGoesBack(strip.dragged, strip.speed, strip.screenWidth)
            strip.dragged = 0
            if (goes)
                strip.back()
        }
    }
}
