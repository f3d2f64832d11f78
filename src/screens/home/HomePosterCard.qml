import QtQuick
import Quno.Kit

// The 2:3 card of the title rows. On the television layout it widens to its
// backdrop once it has kept the focus for 140 ms and the backdrop's picture is
// decoded; ranked rows put a numeral on its left.
Item {
    id: card
    property var item: ({})
    property bool focused: false
    property int rank: 0       // 0: none
    property bool isNew: false

    readonly property bool phone: PhonePortrait.active
    readonly property bool tv: !phone
    readonly property string backdrop: item.backdrop || ""
    readonly property bool usable: backdrop.indexOf("http") === 0 && backdrop !== (item.art || "")
    property bool waited: false
    property string shownBackdrop: ""
    property string pendingBackdrop: ""
    readonly property bool expanded: tv && focused && waited && usable && shownBackdrop === backdrop
    property real cardWidth: phone ? 144 : (expanded ? 480 : 200)
    readonly property real cardHeight: phone ? 216 : 300
    readonly property real rankSpace: rank > 0 && tv ? 90 : 0
    readonly property int fadeMs: VytEnv.isTv ? 0 : 180

    width: rankSpace + cardWidth
    height: cardHeight

    Behavior on cardWidth {
        enabled: !VytEnv.isTv
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }

    function waitForFocus() {
        focusTimer.stop()
        waited = false
        // Read the backdrop itself: the `usable` binding may not have caught up yet.
        const b = item.backdrop || ""
        if (focused && b.indexOf("http") === 0 && b !== (item.art || ""))
            focusTimer.start()
    }
    function decoded(address) {
        if (address === shownBackdrop || address === pendingBackdrop)
            return
        pendingBackdrop = address
        Qt.callLater(function () {
            if (card.backdrop === address) {
                card.pendingBackdrop = ""
                card.shownBackdrop = address
            }
        })
    }
    onFocusedChanged: waitForFocus()
    onBackdropChanged: {
        shownBackdrop = ""
        pendingBackdrop = ""
        waitForFocus()
    }
    Component.onCompleted: waitForFocus()

    Timer {
        id: focusTimer
        interval: 140
        onTriggered: if (card.focused) card.waited = true
    }

    HomeRankNumber {
        visible: card.rankSpace > 0
        text: String(card.rank)
        focused: card.focused
        x: -4
        y: card.height + 34 - height
        z: -1
    }

    V2Art {
        id: art
        objectName: "poster-art"
        x: card.rankSpace
        width: card.cardWidth
        height: card.cardHeight
        focused: card.focused
        radius: 20
        covered: poster.covering && !card.expanded

        // The pictures are cut to the card; the ring and shadow are not.
        Item {
        anchors.fill: parent
        clip: true
        NetImage {
            id: poster
            width: card.phone ? 144 : 200
            height: parent.height
            url: card.item.art || ""
            fallback: CardText.initials(card.item.title || "")
            fit: "cover"
            cacheWidth: 360
            fontSize: 24
            radius: 20
            background: Theme.placeholder
            opacity: card.expanded ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: card.fadeMs } }
        }
        Loader {
            width: 480
            height: parent.height
            active: card.tv && card.usable && (card.waited || card.shownBackdrop === card.backdrop)
            opacity: card.expanded ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: card.fadeMs } }
            sourceComponent: NetImage {
                id: backdropImage
                property string address: card.backdrop
                url: address
                fit: "cover"
                cacheWidth: 780
                radius: 20
                onShown: card.decoded(address)
                Component.onCompleted: if (pictureShown) card.decoded(address)
            }
        }
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            opacity: card.expanded ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 160 } }
            gradient: Gradient {
                GradientStop { position: 0.5; color: "#00000000" }
                GradientStop { position: 1; color: "#E6000000" }
            }
        }
        Column {
            visible: card.expanded
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 22
            spacing: 6
            Text {
                width: parent.width
                text: card.item.title || ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font: Theme.t(28, {w: 700})
                color: Theme.text
            }
            Row {
                spacing: 8
                VytIcon {
                    visible: (card.item.rating || "") !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    name: "star"
                    filled: true
                    size: 22
                    color: Theme.accent
                }
                Text {
                    text: ((card.item.rating || "") !== "" ? card.item.rating + " " : "") + (card.item.meta || "")
                    textFormat: Text.PlainText
                    font: Theme.t(20, {w: 600})
                    color: Theme.w(0.8)
                }
            }
        }
        Rectangle {
            objectName: "new-badge"
            visible: card.isNew && !card.focused
            x: 12
            y: 12
            width: newText.implicitWidth + 24
            height: 32
            radius: 16
            color: Theme.accent
            Text {
                id: newText
                anchors.centerIn: parent
                text: Tr.fl_quno_new
                textFormat: Text.PlainText
                font: Theme.t(card.phone ? 12 : 16, {w: 700})
                color: Theme.background
            }
        }
    }
}
