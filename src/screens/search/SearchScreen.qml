import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Search

// The search screen: the query field with the keypad on large screens, and
// beside it (below it on narrow screens) the live results and the title cards,
// or the trending cards without a query. Back from the results returns to the
// control held before them.
StagedBack {
    id: page
    objectName: "search-screen"
    property SearchScreenState state
    property string query: ""

    readonly property bool phone: PhonePortrait.active
    readonly property real s: Math.max(0.62, Math.min(1.0, height / 1080))
    readonly property bool narrow: phone || width < 1200
    readonly property bool keypad: width >= 1200 && height >= 700
    readonly property real entryTop: phone ? 80 : 150 * s
    readonly property real entryLeft: phone ? 16 : narrow ? 148 : 180

    stage: resultsNode
    onBack: results.contentY = 0
    onFallback: field.forceActiveFocus()

    Component.onCompleted: {
        if (page.state) page.state.tv = VytEnv.isTv
        if (!page.keypad) Qt.callLater(function () { field.forceActiveFocus() })
    }

    Connections {
        target: page.state
        function onTextChanged() {
            if (field.text !== page.state.text) {
                field.text = page.state.text
                field.input.cursorPosition = field.text.length
            }
        }
    }

    SectionScaffold {
        anchors.fill: parent
        section: 1

        QunoBackdrop {
            anchors.fill: parent
            url: page.state ? page.state.backdrop : ""
            opacity: 0.45
        }

        // The query field, the keypad and the Search button.
        Column {
            id: entry
            objectName: "busca-entrada"
            x: page.entryLeft
            y: page.entryTop
            width: page.narrow ? page.width - x - 32 : 506
            spacing: 24

            V2Search {
                id: field
                objectName: "busca-campo"
                width: parent.width
                hint: Tr.fl_quno_search_hint
                Component.onCompleted: text = page.state ? page.state.text : ""
                onEdited: (t) => page.state.edited(t)
                onSubmitted: (t) => page.state.submit(t)
            }

            Grid {
                id: keys
                visible: page.keypad && !page.narrow
                columns: 6
                spacing: 10
                Repeater {
                    model: ["A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                            "S", "T", "U", "V", "W", "X", "Y", "Z", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0"]
                    delegate: KeyboardKey {
                        required property string modelData
                        def: ({pos: "busca-tecla-" + modelData, label: modelData, spoken: modelData})
                        width: 76
                        height: 64
                        autofocus: modelData === "A" && page.state && page.state.query === ""
                        onActivated: page.state.key(modelData)
                    }
                }
            }
            Row {
                visible: keys.visible
                spacing: 10
                Repeater {
                    model: [{k: "space", label: Tr.fl_quno_space}, {k: "delete", label: Tr.fl_quno_delete},
                            {k: "clear", label: Tr.fl_quno_clear}]
                    delegate: KeyboardKey {
                        required property var modelData
                        def: ({pos: "busca-tecla-" + modelData.k, label: modelData.label, spoken: modelData.label})
                        width: 162
                        height: 64
                        onActivated: page.state.key(modelData.k)
                    }
                }
            }
            V2Button {
                objectName: "busca-botao"
                visible: !page.phone
                label: Tr.search
                icon: "search"
                onPressed: page.state.submit(field.text)
            }
        }

        // The results column.
        Flickable {
            id: results
            objectName: "busca-resultados-rolagem"
            x: page.phone ? 6 : page.narrow ? 148 : 790
            y: page.phone ? 168 : page.narrow ? page.entryTop + 156 : 0
            width: page.width - x
            height: page.height - y
            clip: page.narrow
            contentWidth: width
            contentHeight: column.y + column.height + 96
            boundsBehavior: Flickable.StopAtBounds

            FocusScope {
                id: resultsNode
                objectName: "busca-resultados"
                width: results.width
                height: column.y + column.height

                Column {
                    id: column
                    y: page.narrow ? 0 : page.entryTop
                    width: results.width - (page.phone ? 6 : 96)
                    spacing: 18

                    Kicker {
                        text: page.state ? page.state.kicker : ""
                        icon: "search"
                    }
                    Text {
                        objectName: "busca-titulo"
                        width: parent.width
                        text: page.state ? page.state.heading : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.serif(page.phone ? 40 : 64)
                        color: Theme.text
                    }
                    LoadingLine {
                        visible: page.state && page.state.loadingLine
                    }
                    Text {
                        objectName: "busca-linha"
                        visible: page.state && !page.state.loadingLine
                        width: parent.width
                        text: page.state ? page.state.line : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Theme.t(page.phone ? 16 : 24)
                        color: Theme.textMuted
                    }

                    RowTitle {
                        visible: liveRow.count > 0
                        name: Tr.live
                    }
                    ListView {
                        id: liveRow
                        objectName: "busca-ao-vivo"
                        visible: count > 0
                        width: parent.width
                        height: count > 0 ? 201 : 0
                        orientation: ListView.Horizontal
                        keyNavigationEnabled: false
                        clip: false
                        spacing: 24
                        boundsBehavior: Flickable.StopAtBounds
                        model: page.state ? page.state.liveCards : null
                        delegate: WideCard {
                            objectName: "busca-canal-" + model.key
                            width: 300
                            image: model.image
                            name: model.title
                            subtitle: model.subtitle
                            onSelect: page.state.openChannel(this, model.key)
                        }
                    }
                    RowTitle {
                        visible: liveRow.count > 0 && cards.count > 0
                        name: Tr.fl_quno_titles
                    }

                    Flow {
                        objectName: "busca-titulos"
                        width: parent.width
                        spacing: page.phone ? 12 : 24
                        Repeater {
                            id: cards
                            model: page.state ? page.state.titleCards : null
                            delegate: PosterCard {
                                objectName: "busca-card-" + model.key
                                width: page.phone ? Math.floor((page.width - 36 - 24) / 3) : 184
                                poster: model.image
                                title: model.title
                                rating: model.rating
                                alignment: 0.3
                                revealIfHidden: true
                                margin: 72
                                onSelect: page.state.openTitle(this, model.key)
                            }
                        }
                    }
                }
            }
        }
    }
}
