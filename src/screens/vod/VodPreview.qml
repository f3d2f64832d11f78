import QtQuick
import Quno.Kit
import Quno.Shell

// The top of the grids: the focused title's backdrop, its round poster on
// wide screens, and its texts. Rebuilt from the state's preview only.
Item {
    id: root

    required property var preview
    required property real s
    required property bool wide
    required property bool phone

    QunoBackdrop {
        anchors.fill: parent
        visible: !root.phone
        url: root.preview.backdrop || ""
    }

    QunoLens {
        visible: root.wide && root.preview.hasEntry === true
        x: 1420
        y: 100 * root.s
        size: 400 * root.s
        url: root.preview.poster || ""
        fallback: root.preview.initials || ""
        orbitText: root.preview.orbit || ""
    }

    Column {
        id: texts
        objectName: "vod-preview-text"
        x: root.phone ? 16 : 180
        y: (root.phone ? 80 : 150) * root.s
        width: root.wide ? 1120 : root.width - (root.phone ? 32 : 276)
        spacing: 14 * root.s

        property string fadeKey: root.preview.fadeKey || ""
        onFadeKeyChanged: fade.restart()
        NumberAnimation { id: fade; target: texts; property: "opacity"; from: 0; to: 1; duration: 200 }

        Kicker {
            visible: !root.phone
            icon: root.preview.kickerIcon || ""
            text: root.preview.kicker || ""
        }
        Text {
            objectName: "vod-preview-title"
            width: parent.width
            text: root.phone ? (root.preview.heading || "") : (root.preview.title || "")
            textFormat: Text.PlainText
            font: Theme.serif(root.phone ? 40 : (root.preview.bigTitle ? 112 : 80) * root.s)
            color: Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        HeroMeta {
            visible: !root.phone && root.preview.hasEntry === true
            width: parent.width
            rating: root.preview.rating || ""
            facts: root.preview.facts || []
        }
        Text {
            visible: text !== "" && root.s > 0.9
            width: Math.min(780, parent.width)
            text: root.preview.plot || ""
            textFormat: Text.PlainText
            font: Theme.t(22)
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
