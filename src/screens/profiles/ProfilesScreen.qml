import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Profiles

// Who is watching: the profiles as round avatars in one row, and the button
// that turns manage mode on and off. Shown by the root before home (with
// `rootState`) or pushed from the header and the settings.
FocusScope {
    id: page
    objectName: "perfis"
    property RootState rootState: null
    readonly property ProfilesState state: own

    readonly property bool phone: PhonePortrait.active
    readonly property real s: Math.max(0.62, Math.min(1.0, height / 1080))
    readonly property real avatar: phone ? 112 : 200 * s

    ProfilesState {
        id: own
        root: page.rootState
        view: page
    }

    BackHook {
        handler: function () { return own.back() }
    }

    Connections {
        target: own
        function onFocusRequested(key) {
            for (let i = 0; i < avatars.count; ++i) {
                const tile = avatars.itemAt(i)
                if (tile && tile.objectName === key) {
                    tile.forceActiveFocus()
                    return
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width

            Item { width: 1; height: 90 * page.s }
            VytLogo {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 52
            }
            Item { width: 1; height: 90 * page.s }
            Text {
                objectName: "perfis-titulo"
                width: parent.width - 32
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: own.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Theme.serif(page.phone ? 44 : 104 * page.s)
                color: Theme.text
            }
            Item { width: 1; height: 80 * page.s }

            // One row that scrolls sideways (centred while it fits); on a
            // phone in portrait the avatars wrap in centred lines.
            FocusScope {
                id: strip
                objectName: "perfis-lista"
                width: parent.width
                height: page.phone ? flow.height + 32 : tiles.height + 32
                Flickable {
                    id: rowScroll
                    anchors.fill: parent
                    visible: !page.phone
                    contentWidth: Math.max(width, tiles.width + 192)
                    contentHeight: height
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    Row {
                        id: tiles
                        x: Math.max(96, (rowScroll.width - width) / 2)
                        y: 16
                        Repeater {
                            id: avatars
                            model: own.tiles
                            delegate: ProfileCircle {
                                required property var entry
                                objectName: entry.isAdd ? "perfil-novo" : "perfil-" + entry.id
                                size: page.avatar
                                initial: entry.initial
                                label: entry.label
                                color: entry.color
                                ink: entry.ink
                                kids: entry.kids
                                isAdd: entry.isAdd
                                manage: own.manage
                                current: entry.current
                                onActivated: own.select(objectName)
                            }
                        }
                    }
                }
                Flow {
                    id: flow
                    visible: page.phone
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 24
                    Repeater {
                        model: page.phone ? own.tiles : null
                        delegate: ProfileCircle {
                            required property var entry
                            objectName: entry.isAdd ? "perfil-novo" : "perfil-" + entry.id
                            size: page.avatar
                            initial: entry.initial
                            label: entry.label
                            color: entry.color
                            ink: entry.ink
                            kids: entry.kids
                            isAdd: entry.isAdd
                            manage: own.manage
                            current: entry.current
                            onActivated: own.select(objectName)
                        }
                    }
                }
            }
            Item { width: 1; height: 70 * page.s }
            V2Button {
                objectName: "perfis-gerenciar"
                anchors.horizontalCenter: parent.horizontalCenter
                label: own.manageLabel
                icon: own.manageIcon
                onPressed: own.toggleManage()
            }
            Item { width: 1; height: 60 }
        }
    }
}
