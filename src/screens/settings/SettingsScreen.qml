import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Settings

// The settings: the menu of items on the left and the selected item's panel
// on the right; a narrow body shows one of the two, with a back button over
// the open panel. Back inside a panel returns to the menu; Back on the menu
// leaves.
Item {
    id: page
    objectName: "ajustes"
    readonly property SettingsState state: own

    readonly property bool phone: PhonePortrait.active
    readonly property bool wide: !phone && width >= 1450
    readonly property bool tall: height >= 1000
    readonly property real margin: phone ? 16 : wide ? 180 : 100
    readonly property real headingTop: phone ? 80 : tall ? 140 : 110
    readonly property real headingSize: phone ? 44 : tall ? 88 : 72
    readonly property real menuTop: phone ? 146 : tall ? 270 : 210
    readonly property real menuWidth: phone ? width - 32 : wide ? Math.max(420, Math.min(600, 0.31 * width)) : width - 148
    readonly property real panelLeft: wide ? margin + menuWidth + 48 : margin
    // Narrow, the panel starts where the menu does: a tall heading reaches below 210.
    readonly property real panelTop: phone ? 146 : wide ? (tall ? 160 : 120) : menuTop
    readonly property real panelRight: phone ? 16 : wide ? 72 : 48
    readonly property real panelBottom: tall ? 96 : 40

    SettingsState {
        id: own
        view: page
        wide: page.wide
    }

    BackHook {
        handler: function () { return own.back() }
    }

    function findNamed(item, name) {
        if (!item) return null
        if (item.objectName === name && item.visible) return item
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const found = findNamed(kids[i], name)
            if (found) return found
        }
        if (item.contentItem && item.contentItem !== item) return findNamed(item.contentItem, name)
        return null
    }

    Connections {
        target: own
        function onEnterPanel() {
            const first = page.findNamed(panelLoader.item, "panel-first")
            if (first) first.forceActiveFocus()
        }
        function onShowMenuRow(key, focus, centre) {
            const index = own.menu.indexOf(key)
            if (index < 0) return
            menuList.positionViewAtIndex(index, centre ? ListView.Center : ListView.Contain)
            const row = menuList.itemAtIndex(index)
            if (focus && row) row.forceActiveFocus()
        }
        function onRevealUpdateNote() {
            if (panelLoader.item && panelLoader.item.revealNote) panelLoader.item.revealNote()
        }
    }

    SectionScaffold {
        anchors.fill: parent
        section: 7

        Text {
            objectName: "ajustes-titulo"
            x: page.margin
            y: page.headingTop
            text: Tr.fl_quno_settings
            textFormat: Text.PlainText
            font: Theme.serif(page.headingSize)
            color: Theme.text
        }

        FocusScope {
            id: menuArea
            objectName: "settings-menu"
            visible: page.wide || !own.panelOpen
            x: page.margin
            y: page.menuTop
            width: page.menuWidth
            height: page.height - y

            ListView {
                id: menuList
                anchors.fill: parent
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                spacing: 6
                bottomMargin: 60
                clip: true
                model: own.menu
                delegate: SettingsMenuRow {
                    required property var entry
                    required property string key
                    objectName: key
                    width: menuList.width
                    icon: entry.icon
                    title: entry.title
                    subtitle: entry.subtitle
                    value: entry.value
                    selected: entry.selected
                    autofocus: entry.selected
                    onFocusGained: own.focusItem(entry.item)
                    onActivated: own.activateMenu(entry.item)
                }
            }
        }

        FocusScope {
            id: panelArea
            objectName: "settings-panel"
            visible: page.wide || own.panelOpen
            x: page.panelLeft
            y: page.panelTop
            width: page.width - x - page.panelRight
            height: page.height - y - page.panelBottom
            onActiveFocusChanged: own.panelFocused = activeFocus

            V2Button {
                id: backButton
                objectName: "ajustes-voltar"
                visible: !page.wide
                label: Tr.fl_back
                icon: "back"
                onPressed: own.returnToMenu()
            }
            Loader {
                id: panelLoader
                y: page.wide ? 0 : backButton.height + 24
                width: parent.width
                height: parent.height - y
                sourceComponent: {
                    switch (own.selectedName) {
                    case "language": return languagePanel
                    case "parental": return parentalPanel
                    case "hideLive":
                    case "hideMovies":
                    case "hideSeries": return hiddenPanel
                    case "live": return livePanel
                    case "history": return historyPanel
                    case "refresh": return refreshPanel
                    case "lists": return listsPanel
                    case "account": return accountPanel
                    case "profiles": return profilesPanel
                    }
                    return null
                }
            }
        }
    }

    Component {
        id: languagePanel
        SettingsScroll {
            SettingsTitle { text: Tr.language }
            SettingsText { text: Tr.language_panel }
            Item { width: 1; height: 44 }
            Column {
                width: parent.width
                spacing: 12
                Repeater {
                    model: ["pt", "en"]
                    delegate: SettingsOption {
                        required property string modelData
                        required property int index
                        objectName: index === 0 ? "panel-first" : "idioma-" + modelData
                        width: parent.width
                        label: Tr["lang_" + modelData]
                        selected: own.lang === modelData
                        rowHeight: 88
                        onActivated: own.chooseLanguage(modelData)
                    }
                }
            }
        }
    }

    Component {
        id: parentalPanel
        SettingsScroll {
            SettingsTitle { text: Tr.parental }
            SettingsText { text: Tr.parental_panel }
            Item { width: 1; height: 40 }
            Text {
                text: "• • • •"
                textFormat: Text.PlainText
                font: Theme.t(48, {w: 700, spacing: 0.1})
                color: Theme.text
            }
            Item { width: 1; height: 40 }
            Flow {
                width: parent.width
                spacing: 16
                V2Button {
                    objectName: "panel-first"
                    label: Tr.change_pin
                    icon: "lock"
                    onPressed: own.changePin()
                }
                V2Button {
                    objectName: "pin-esqueci"
                    label: Tr.forgot_pin
                    onPressed: own.forgotPin()
                }
            }
        }
    }

    Component {
        id: hiddenPanel
        Item {
            Column {
                id: hiddenHead
                width: parent.width
                SettingsTitle {
                    text: own.selectedName === "hideLive" ? Tr.hide_live
                        : own.selectedName === "hideMovies" ? Tr.hide_movies : Tr.hide_series
                }
                SettingsText { text: Tr.hide_panel }
                Item { width: 1; height: 32 }
                Text {
                    visible: own.categories.count === 0
                    width: parent.width
                    text: Tr.empty_category
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: Theme.t(24)
                    color: Theme.textMuted
                }
            }
            // Built as it scrolls: a list can hold hundreds of categories.
            ListView {
                objectName: "categorias"
                y: hiddenHead.height
                width: parent.width
                height: parent.height - y
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                spacing: 4
                model: own.categories
                delegate: SettingsCheckRow {
                    required property var entry
                    required property string key
                    required property int index
                    objectName: index === 0 ? "panel-first" : "categoria-" + key
                    width: ListView.view.width
                    label: entry.label
                    checked: entry.checked
                    onActivated: own.toggleCategory(key)
                }
            }
        }
    }

    Component {
        id: livePanel
        SettingsScroll {
            SettingsTitle { text: Tr.live_settings }
            Item { width: 1; height: 32 }
            Text {
                text: Tr.stream_format
                textFormat: Text.PlainText
                font: Theme.t(22, {w: 700})
                color: Theme.textMuted
            }
            Item { width: 1; height: 16 }
            Column {
                width: parent.width
                spacing: 12
                Repeater {
                    model: ["fmt_auto", "fmt_hls", "fmt_ts"]
                    delegate: SettingsOption {
                        required property string modelData
                        required property int index
                        objectName: index === 0 ? "panel-first" : "formato-" + modelData
                        width: parent.width
                        label: Tr[modelData]
                        selected: own.streamFormat === index
                        rowHeight: 72
                        onFocusGained: own.focusFormat()
                        onActivated: own.chooseFormat(index)
                    }
                }
            }
            Item { width: 1; height: 14 }
            SettingsToggle {
                objectName: "agrupar-qualidades"
                width: parent.width
                label: Tr.group_qualities
                value: own.grouping
                onFocusGained: own.focusGrouping()
                onActivated: own.toggleGrouping()
            }
            SettingsText {
                gap: 24
                text: own.groupingFocused ? Tr.group_qualities_panel : Tr.stream_format_panel
            }
        }
    }

    Component {
        id: historyPanel
        HistoryPanel {}
    }

    Component {
        id: refreshPanel
        SettingsScroll {
            SettingsTitle { text: Tr.refresh }
            SettingsText { text: Tr.refresh_panel }
            Item { width: 1; height: 40; visible: own.updatedAt !== "" }
            Text {
                visible: own.updatedAt !== ""
                text: own.updatedAt
                textFormat: Text.PlainText
                font: Theme.t(26, {w: 700})
                color: Theme.textSecondary
            }
            Item { width: 1; height: 40 }
            V2Button {
                objectName: "panel-first"
                label: Tr.refresh
                icon: "refresh"
                primary: true
                onPressed: own.refreshList()
            }
        }
    }

    Component {
        id: listsPanel
        Item {
            SettingsTitle { id: listsTitle; text: Tr.fl_lists }
            ListView {
                objectName: "listas"
                y: listsTitle.height + 40
                width: parent.width
                height: parent.height - y
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                spacing: 12
                model: own.lists
                delegate: SettingsOption {
                    required property var entry
                    required property string key
                    required property int index
                    objectName: index === 0 ? "panel-first" : "lista-" + key
                    width: ListView.view.width
                    label: entry.label
                    selected: entry.selected
                    rowHeight: 88
                    onActivated: own.chooseList(key)
                }
            }
        }
    }

    Component {
        id: accountPanel
        SettingsAccount { state: own }
    }

    Component {
        id: profilesPanel
        SettingsScroll {
            SettingsTitle { text: Tr.fl_quno_profiles }
            SettingsText { text: Tr.fl_quno_profiles_panel }
            Item { width: 1; height: 40 }
            Row {
                spacing: 28
                Rectangle {
                    width: 96
                    height: 96
                    radius: 48
                    color: own.profileColor
                    Text {
                        anchors.centerIn: parent
                        text: own.profileInitial
                        textFormat: Text.PlainText
                        font: Theme.serif(56)
                        color: own.profileInk
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: own.profileName
                    textFormat: Text.PlainText
                    font: Theme.t(30, {w: 700})
                    color: Theme.text
                }
            }
            Item { width: 1; height: 40 }
            V2Button {
                objectName: "panel-first"
                label: Tr.fl_quno_profiles_switch
                icon: "user"
                primary: true
                onPressed: own.openProfiles()
            }
        }
    }
}
