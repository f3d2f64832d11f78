import QtQuick
import Quno.Kit
import Quno.Screens.Settings

// The history of the open list: four filters, the clear-all button, and the
// entries then the channels, each removed after a question. After a removal
// the focus goes back to the "All" filter, so it never falls out of the panel.
Item {
    id: panel
    objectName: "historico"

    HistoryPanelState {
        id: own
        onRemoved: if (panel.allFilter) panel.allFilter.forceActiveFocus()
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: scroll.width
            spacing: 0

            SettingsTitle { text: Tr.fl_history }
            SettingsText { text: Tr.fl_history_panel }
            Item { width: 1; height: 32 }
            Flow {
                width: parent.width
                spacing: 14
                Repeater {
                    model: ["all", "movies", "series", "live"]
                    delegate: V2Button {
                        required property string modelData
                        required property int index
                        objectName: index === 0 ? "panel-first" : "historico-filtro-" + modelData
                        label: Tr["fl_history_" + modelData]
                        primary: own.filter === modelData
                        buttonHeight: 64
                        onPressed: own.filter = modelData
                        Component.onCompleted: if (index === 0) panel.allFilter = this
                    }
                }
            }
            Item { width: 1; height: 24 }
            V2Button {
                objectName: "historico-limpar"
                label: Tr.fl_history_clear
                icon: "trash"
                buttonHeight: 64
                opacity: own.canClear ? 1 : 0.4
                inert: !own.canClear
                onPressed: own.clearAll()
            }
            Item { width: 1; height: 28 }
            Text {
                visible: own.rows.count === 0
                width: parent.width
                text: Tr.fl_history_empty
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Theme.t(24)
                color: Theme.textMuted
            }
            Column {
                width: parent.width
                spacing: 10
                Repeater {
                    model: own.rows
                    delegate: HistoryRow {
                        required property var entry
                        required property string key
                        objectName: "historico-" + key
                        width: column.width
                        title: entry.title
                        subtitle: entry.subtitle
                        onActivated: own.removeRow(key)
                    }
                }
            }
            Item { width: 1; height: 60 }
        }
    }
    property Item allFilter: null
}
