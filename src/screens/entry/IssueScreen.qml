import QtQuick
import Quno.Kit
import Quno.Shell
import Quno.Screens.Entry

// When the session cannot bring the viewer home: what went wrong, the
// device's address and key to quote, and the ways out.
Item {
    id: screen
    objectName: "issue-screen"

    IssueState { id: issue }
    BackHook { handler: () => issue.back() }

    readonly property bool phone: PhonePortrait.active
    readonly property bool narrow: width < 1750
    readonly property bool short_: height < 900
    readonly property real columnWidth: phone ? width - 32 : (narrow ? (width - 216) * 0.52 : 820)
    readonly property real cardWidth: phone ? width - 32 : (narrow ? (width - 216) * 0.44 : 784)

    VytLogo {
        x: screen.phone ? 16 : 72
        y: screen.phone ? 24 : 56
        size: 52
    }

    Flickable {
        id: scroll
        x: screen.phone ? 16 : 72
        y: screen.narrow || screen.short_ ? 150 : 200
        width: parent.width - 2 * x
        height: parent.height - y
        contentHeight: layout.height + 64
        clip: true

        Item {
            id: layout
            width: scroll.width
            height: screen.phone ? message.height + 32 + card.height : Math.max(message.height + message.y, card.height)

            Column {
                id: message
                y: screen.phone || screen.narrow || screen.short_ ? 0 : 50
                width: screen.columnWidth
                spacing: 0
                VytIcon { name: issue.icon; size: 56; color: Theme.accent }
                Item { width: 1; height: 20 }
                Text {
                    width: parent.width
                    text: issue.title
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: Theme.text
                    font: Theme.serif(screen.phone ? 48 : 88)
                }
                Repeater {
                    model: issue.paragraphs
                    delegate: Column {
                        required property string modelData
                        width: message.width
                        Item { width: 1; height: 22 }
                        Text {
                            width: parent.width
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            color: Theme.textSecondary
                            font: Theme.t(26)
                        }
                    }
                }
                Item { visible: issue.steps.length > 0; width: 1; height: 48 }
                Column {
                    width: parent.width
                    spacing: 22
                    Repeater {
                        model: issue.steps
                        delegate: Row {
                            required property string modelData
                            required property int index
                            spacing: 20
                            Rectangle {
                                width: 48; height: 48; radius: 24
                                color: Theme.accent
                                Text {
                                    anchors.centerIn: parent
                                    text: String(index + 1)
                                    textFormat: Text.PlainText
                                    color: Theme.background
                                    font: Theme.t(24, {w: 700})
                                }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: message.width - 68
                                text: modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                color: Theme.text
                                font: Theme.t(24)
                            }
                        }
                    }
                }
                Item { width: 1; height: issue.network ? 64 : 48 }
                Flow {
                    width: parent.width
                    spacing: 20
                    Repeater {
                        model: issue.buttons
                        delegate: V2Button {
                            required property var modelData
                            required property int index
                            objectName: "issue-" + modelData.id
                            label: modelData.label
                            icon: modelData.icon
                            primary: index === 0
                            autofocus: index === 0
                            fontSize: 26
                            onPressed: issue.press(modelData.id)
                        }
                    }
                }
            }

            Rectangle {
                id: card
                x: screen.phone ? 0 : layout.width - width
                y: screen.phone ? message.height + 32 : 0
                width: screen.cardWidth
                height: Math.max(cardColumn.height + 2 * inset, screen.narrow || screen.short_ ? 0 : 680)
                readonly property real inset: screen.phone ? 20 : (screen.short_ ? 48 : 64)
                radius: 32
                color: Theme.raised
                border.width: 1
                border.color: Theme.w(0.08)

                Column {
                    id: cardColumn
                    x: card.inset
                    y: card.inset
                    width: card.width - 2 * card.inset
                    Text {
                        text: Tr.mac_address.toUpperCase()
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font: Theme.mono(18, {spacing: 0.12})
                    }
                    Item { width: 1; height: 18 }
                    Text {
                        width: parent.width
                        text: issue.mac
                        textFormat: Text.PlainText
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 16
                        color: Theme.text
                        font: Theme.mono(56, {w: 500})
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.w(0.1); anchors.margins: 0 }
                    Item { width: 1; height: screen.short_ ? 32 : 48 }
                    Text {
                        text: Tr.device_key.toUpperCase()
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font: Theme.mono(18, {spacing: 0.12})
                    }
                    Item { width: 1; height: 18 }
                    Text {
                        width: parent.width
                        text: issue.deviceKey
                        textFormat: Text.PlainText
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 16
                        color: Theme.accent
                        font: Theme.mono(56, {w: 500})
                    }
                    Item { width: 1; height: screen.short_ ? 32 : 48 }
                    Rectangle { width: parent.width; height: 1; color: Theme.w(0.1) }
                    Item { width: 1; height: screen.short_ ? 32 : 48 }
                    Item {
                        width: parent.width
                        height: 30
                        Row {
                            id: statusRow
                            spacing: 12
                            anchors.verticalCenter: parent.verticalCenter
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14; height: 14; radius: 7
                                color: issue.network ? "#F3821D" : "#DB2C2B"
                            }
                            Text {
                                text: issue.status
                                textFormat: Text.PlainText
                                color: Theme.text
                                font: Theme.t(22, {w: 700})
                            }
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - statusRow.width - 24
                            horizontalAlignment: Text.AlignRight
                            elide: Text.ElideRight
                            text: issue.panelHint
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font: Theme.t(18)
                        }
                    }
                }
            }
        }
    }
}
