import QtQuick
import Quno.Kit

// The brand logo: the partner's picture when the brand in use has one that
// decodes, else a dot in the brand's colour and its name in italic serif.
// `size` is the height of the name.
Item {
    id: root

    property real size: 52

    readonly property bool picture: mark.hasPicture

    implicitWidth: picture ? mark.width : textForm.width
    implicitHeight: picture ? mark.height : textForm.height

    Accessible.role: Accessible.StaticText
    Accessible.name: mark.name

    BrandMark {
        id: mark
        visible: root.picture
        decodeHeight: Math.round(2 * root.size)
        // Contained in at most 7 × size by 1.2 × size, left-aligned.
        readonly property real boxW: 7 * root.size
        readonly property real boxH: 1.2 * root.size
        readonly property bool wide: pictureAspect > 0 && boxW / pictureAspect < boxH
        width: pictureAspect > 0 ? (wide ? boxW : boxH * pictureAspect) : 0
        height: pictureAspect > 0 ? (wide ? boxW / pictureAspect : boxH) : 0
    }

    Item {
        id: textForm
        visible: !root.picture
        readonly property real dot: 0.36 * root.size
        readonly property real gap: 0.22 * root.size
        width: Math.min(9 * root.size, dot + gap + nameText.implicitWidth)
        height: Math.max(nameText.height, 0.12 * root.size + dot)

        Rectangle {
            objectName: "logoDot"
            y: 0.12 * root.size
            width: textForm.dot
            height: width
            radius: width / 2
            color: mark.dotColor
        }
        Text {
            id: nameText
            objectName: "logoName"
            x: textForm.dot + textForm.gap
            width: Math.min(implicitWidth, 9 * root.size - x)
            text: mark.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.serif(root.size, {italic: true, spacing: -0.02})
            lineHeight: 1.0
            color: Theme.text
        }
    }
}
