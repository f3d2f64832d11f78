import QtQuick
import Quno.Kit
import Quno.Shell

// The hero's texts and buttons, cross-faded when the title or kicker change.
// The buttons answer taps and clicks only; the remote chooses cards.
Item {
    id: root
    property var hero: ({})
    property real scaleFactor: 1
    property bool favourite: false
    signal favouriteToggled()
    signal action()
    signal info()

    readonly property bool phone: PhonePortrait.active
    readonly property bool longTitle: (hero.title || "").length > 20
    readonly property bool compact: scaleFactor < 0.9
    readonly property string pairKey: (hero.title || "") + "\u0001" + (hero.kicker || "")
    height: column.height

    onPairKeyChanged: { fade.stop(); fade.start() }
    SequentialAnimation {
        id: fade
        NumberAnimation { target: column; property: "opacity"; to: 0.0; duration: 110 }
        NumberAnimation { target: column; property: "opacity"; to: 1.0; duration: 110 }
    }

    Column {
        id: column
        width: root.width
        spacing: 18 * root.scaleFactor

        Kicker {
            objectName: "hero-kicker"
            visible: (root.hero.kicker || "") !== ""
            text: root.hero.kicker || ""
            icon: root.hero.kickerIcon || ""
        }
        Text {
            objectName: "hero-title"
            width: root.width
            text: root.hero.title || ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: root.phone ? 2 : (root.compact ? 1 : 2)
            font: Theme.serif(root.phone ? 40 : (root.longTitle ? 84 : 128) * root.scaleFactor)
            color: Theme.text
        }
        HeroMeta {
            width: root.width
            rating: root.hero.rating || ""
            facts: root.hero.meta || []
        }
        Text {
            objectName: "hero-description"
            visible: (root.hero.description || "") !== "" && (root.phone || !root.compact)
            width: Math.min(root.width, 780)
            text: root.hero.description || ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
            font: Theme.t(root.phone ? 14 : 24)
            color: Theme.w(0.75)
        }
        Flow {
            width: root.width
            spacing: 16
            HeroPlay {
                visible: (root.hero.actionLabel || "") !== ""
                label: root.hero.actionLabel || ""
                onTapped: root.action()
            }
            // Tap targets only: with the remote, OK on the card does the work.
            RoundBtn {
                visible: (root.hero.kind || "") !== ""
                focusable: false
                icon: root.favourite ? "check" : "plus"
                onPressed: root.favouriteToggled()
            }
            RoundBtn {
                visible: root.hero.hasInfo === true
                focusable: false
                icon: "info"
                onPressed: root.info()
            }
            HeroProgress {
                visible: typeof root.hero.progress === "number"
                fraction: typeof root.hero.progress === "number" ? root.hero.progress : 0
                caption: root.hero.left || ""
            }
        }
    }
}
