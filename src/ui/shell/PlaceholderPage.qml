import QtQuick
import Quno.Kit
import Quno.Shell

// Stands in for a screen until it lands: its name and fields, in the section
// frame on section screens and detail pages. On home, Back first moves into
// the menu and then asks whether to leave.
Item {
    id: page
    property string screenName: ""
    property var fields: ({})
    property int section: -1
    readonly property bool framed: section >= 0 || screenName === "MovieDetailsScreen"
                                   || screenName === "SeriesDetailsScreen"
    objectName: "placeholder-" + screenName

    BackHook {
        handler: function () {
            if (page.screenName !== "HomeScreen")
                return false
            if (body.item && body.item.focusMenu && body.item.focusMenu())
                return true
            Dialogs.askExitApp()
            return true
        }
    }

    Loader {
        id: body
        anchors.fill: parent
        focus: true
        sourceComponent: page.framed ? framedView : bareView
    }

    Component {
        id: framedView
        SectionScaffold {
            section: page.section
            StandIn {
                anchors.fill: parent
                screenName: page.screenName
                fields: page.fields
            }
        }
    }

    Component {
        id: bareView
        StandIn {
            screenName: page.screenName
            fields: page.fields
        }
    }
}
