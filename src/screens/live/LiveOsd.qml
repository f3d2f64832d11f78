import QtQuick
import Quno.Kit
import Quno.Screens.Live

// The on-screen display over the full-screen picture: the channel, its
// programme now and next, the quality row and the bar buttons.
Item {
    id: osdView
    property LiveScreenState state
    property var osd: ({})
    readonly property bool phone: PhonePortrait.active

    // On a phone held upright: one shaded column with a back button.
    Rectangle {
        visible: osdView.phone
        anchors.fill: parent
        color: Theme.k(0.6)
        Column {
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            Row {
                spacing: 12
                Rectangle {
                    id: phoneBack
                    objectName: "live-osd-back"
                    width: 48
                    height: 48
                    radius: 24
                    color: Theme.w(0.12)
                    Accessible.name: osdView.osd.backTip || ""
                    VytIcon { anchors.centerIn: parent; name: "back"; size: 24; color: Theme.text }
                    HoverHandler { id: backHover }
                    TapHandler { onTapped: osdView.state.exitFull() }
                    Rectangle {
                        visible: backHover.hovered
                        y: parent.height + 6
                        width: backTip.implicitWidth + 16
                        height: backTip.implicitHeight + 8
                        radius: 6
                        color: Theme.raised
                        Text { id: backTip; anchors.centerIn: parent; text: osdView.osd.backTip || ""; textFormat: Text.PlainText; font: Theme.t(16); color: Theme.text }
                    }
                }
                Text {
                    width: osdView.width - 32 - 48 - 12 - 60
                    text: osdView.osd.name || ""
                    textFormat: Text.PlainText
                    font: Theme.t(24, { w: 700 })
                    color: Theme.text
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text { text: osdView.osd.number || ""; textFormat: Text.PlainText; font: Theme.mono(24); color: Theme.accent }
            }
            Text {
                visible: osdView.osd.hasNow === true
                width: parent.width
                text: osdView.osd.programme || ""
                textFormat: Text.PlainText
                font: Theme.serif(36)
                color: Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text { visible: osdView.osd.hasNow === true; text: osdView.osd.times || ""; textFormat: Text.PlainText; font: Theme.mono(18); color: Theme.textSecondary }
            V2Bar { visible: osdView.osd.hasNow === true; width: parent.width; height: 6; value: osdView.osd.progress || 0 }
        }
    }

    Item {
    anchors.fill: parent
    visible: !osdView.phone
    Rectangle {
        width: parent.width
        height: 320
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.k(0.85) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 620
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.k(0.92) }
        }
    }
    // Top left: badges and the category line.
    Row {
        x: 96
        y: 72
        spacing: 12
        V2Badge { text: osdView.osd.badge || ""; kind: BadgeKind.Live; anchors.verticalCenter: parent.verticalCenter }
        V2Badge {
            visible: (osdView.osd.label || "") !== ""
            text: osdView.osd.label || ""
            kind: BadgeKind.Glass
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: osdView.osd.category || ""
            textFormat: Text.PlainText
            font: Theme.t(24)
            color: Theme.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // Top right: number, star, name.
    Column {
        anchors.right: parent.right
        anchors.rightMargin: 96
        y: 56
        spacing: 4
        Text {
            anchors.right: parent.right
            text: osdView.osd.number || ""
            textFormat: Text.PlainText
            font: Theme.mono(72)
            color: Theme.accent
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            VytIcon { visible: osdView.osd.favourite === true; name: "star"; filled: true; size: 22; color: Theme.accent }
            Text {
                text: osdView.osd.name || ""
                textFormat: Text.PlainText
                font: Theme.t(24, { w: 700 })
                color: Theme.text
            }
        }
    }
    // The bottom band.
    Column {
        id: band
        x: 96
        width: parent.width - 192
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 64
        spacing: 32
        Row {
            width: parent.width
            spacing: 32
            Column {
                width: 260
                spacing: 8
                NetImage {
                    width: 96
                    height: 72
                    url: osdView.osd.icon || ""
                    fallback: osdView.osd.initials || ""
                    fit: "contain"
                }
                Text {
                    text: osdView.osd.number || ""
                    textFormat: Text.PlainText
                    font: Theme.mono(64)
                    color: Theme.accent
                }
                Text {
                    width: 260
                    text: osdView.osd.name || ""
                    textFormat: Text.PlainText
                    font: Theme.t(24, { w: 700 })
                    color: Theme.text
                    elide: Text.ElideRight
                }
            }
            Column {
                width: parent.width - 260 - 32 - (nextBox.visible ? 420 + 32 : 0)
                spacing: 10
                Text {
                    text: osdView.osd.nowLabel || ""
                    textFormat: Text.PlainText
                    font: Theme.t(20, { w: 700 })
                    color: Theme.accent
                }
                Text {
                    width: parent.width
                    text: osdView.osd.programme || ""
                    textFormat: Text.PlainText
                    font: Theme.serif(60)
                    color: Theme.text
                    elide: Text.ElideRight
                }
                Text {
                    visible: osdView.osd.hasNow === true
                    text: osdView.osd.times || ""
                    textFormat: Text.PlainText
                    font: Theme.mono(22)
                    color: Theme.textSecondary
                }
                V2Bar { visible: osdView.osd.hasNow === true; width: parent.width; height: 5; value: osdView.osd.progress || 0 }
                Text {
                    visible: osdView.osd.hasNow === true
                    text: osdView.osd.left || ""
                    textFormat: Text.PlainText
                    font: Theme.t(20)
                    color: Theme.textSecondary
                }
            }
            Rectangle {
                id: nextBox
                visible: osdView.osd.hasNext === true
                width: 420
                height: nextColumn.implicitHeight + 40
                radius: 20
                color: Theme.w(0.06)
                Column {
                    id: nextColumn
                    x: 20
                    y: 20
                    width: 380
                    spacing: 8
                    Text { text: osdView.osd.upNext || ""; textFormat: Text.PlainText; font: Theme.t(18, { w: 700 }); color: Theme.textSecondary }
                    Text { width: 380; text: osdView.osd.nextTitle || ""; textFormat: Text.PlainText; font: Theme.t(26, { w: 700 }); color: Theme.text; elide: Text.ElideRight }
                    Text { text: osdView.osd.zapHint || ""; textFormat: Text.PlainText; font: Theme.t(18); color: Theme.textMuted }
                }
            }
        }
        Item {
            width: parent.width
            height: Math.max(qualityRow.height, bar.height * bar.scale)
            // The quality row.
            Column {
                id: qualityRow
                visible: (osdView.osd.families || []).length > 0
                spacing: 10
                Text { text: osdView.osd.qualityLabel || ""; textFormat: Text.PlainText; font: Theme.t(18, { w: 700 }); color: Theme.textSecondary }
                Row {
                    spacing: 12
                    Repeater {
                        model: osdView.osd.families || []
                        Rectangle {
                            required property var modelData
                            required property int index
                            width: Math.max(136, familyLabel.implicitWidth + 40)
                            height: 72
                            radius: 16
                            y: modelData.selected ? -4 : 0
                            color: modelData.selected ? "#F5F5F5" : modelData.current ? Qt.rgba(1, 0.88, 0, 0.12) : Theme.w(0.06)
                            border.width: modelData.current && !modelData.selected ? 2 : 0
                            border.color: Theme.accent
                            Behavior on y { NumberAnimation { duration: 120 } }
                            Column {
                                anchors.centerIn: parent
                                spacing: 6
                                Text {
                                    id: familyLabel
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    font: Theme.mono(28, { w: 700 })
                                    color: modelData.selected ? Theme.background : modelData.current ? Theme.accent : Theme.text
                                }
                                Row {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    spacing: 5
                                    Repeater {
                                        model: modelData.dots
                                        Rectangle {
                                            required property var modelData
                                            width: 7; height: 7; radius: 3.5
                                            color: modelData ? Theme.accent : Theme.w(0.3)
                                        }
                                    }
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: osdView.state.pickFamily(index) }
                        }
                    }
                }
                Text { text: osdView.osd.caption || ""; textFormat: Text.PlainText; font: Theme.t(24, { w: 700 }); color: Theme.text }
                Text {
                    visible: (osdView.osd.hint || "") !== ""
                    text: osdView.osd.hint || ""
                    textFormat: Text.PlainText
                    font: Theme.t(20)
                    color: Theme.textSecondary
                }
            }
            // The bar buttons, right-aligned.
            Row {
                id: bar
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 12
                transformOrigin: Item.BottomRight
                scale: Math.min(1, (parent.width - (qualityRow.visible ? qualityRow.width + 32 : 0)) / Math.max(1, implicitWidth))
                Repeater {
                    model: osdView.osd.bar || []
                    Rectangle {
                        required property var modelData
                        height: 72
                        width: barRow.implicitWidth + 48
                        radius: 36
                        color: modelData.selected ? "#F5F5F5" : Theme.w(0.10)
                        Behavior on color { ColorAnimation { duration: 120 } }
                        Row {
                            id: barRow
                            anchors.centerIn: parent
                            spacing: 10
                            VytIcon { name: modelData.icon; size: 26; color: modelData.selected ? Theme.background : Theme.text; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                text: modelData.label
                                textFormat: Text.PlainText
                                font: Theme.t(22, { w: 700 })
                                color: modelData.selected ? Theme.background : Theme.text
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: osdView.state.tapBarButton(modelData.index) }
                    }
                }
            }
        }
    }
    }
}
