import QtQuick
import Quno.Kit

// The standard button: fully rounded, an optional icon (a spinner while busy),
// the label and a dimmer value. Primary is the yellow call to action.
Focusable {
    id: root

    required property string label
    property string icon: ""
    property string value: ""
    property bool primary: false
    // Shows a spinner in place of the icon; the button still takes the focus
    // but ignores OK and taps.
    property bool busy: false
    // The button's height (the ends are rounded by half of it); in phone
    // portrait the button is 48 high whatever this says.
    property real buttonHeight: 76
    property real padding: 34
    property real fontSize: 25
    property real minWidth: 0

    signal pressed()

    readonly property bool phone: PhonePortrait.active
    readonly property real shownHeight: phone ? 48 : buttonHeight
    readonly property real shownPadding: phone ? 18 : padding
    readonly property real shownFontSize: phone ? 16 : fontSize
    readonly property real iconSize: phone ? 22 : 30
    readonly property bool lightFill: primary || highlighted
    readonly property color ink: lightFill ? Theme.background : Theme.text

    // From the parts' own widths, so that a narrower button elides its label.
    readonly property real leadWidth: busy || icon !== "" ? lead.width + content.spacing : 0
    readonly property real valueWidth: value !== "" ? valueText.implicitWidth + content.spacing : 0
    implicitWidth: Math.max(minWidth, 2 * shownPadding + leadWidth + labelText.implicitWidth + valueWidth)
    implicitHeight: shownHeight
    inert: busy
    onActivated: if (!busy) root.pressed()

    scale: highlighted ? 1.04 : 1
    Behavior on scale { NumberAnimation { duration: 140 } }

    BoxShadow {
        anchors.fill: body
        kind: BoxShadow.Focus
        radius: body.radius
        opacity: root.highlighted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: height / 2
        color: root.primary ? Theme.accent : root.highlighted ? Theme.text : Theme.w(0.1)
        border.width: !root.primary && !root.highlighted ? 1.5 : 0
        border.color: Theme.w(0.22)
        Behavior on color { ColorAnimation { duration: 120 } }

        FocusRing {
            shown: root.primary && root.highlighted
            ringColor: Theme.text
            tileRadius: body.radius
        }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 12

            Item {
                id: lead
                visible: root.busy || root.icon !== ""
                width: root.busy ? 30 : root.iconSize
                height: width
                anchors.verticalCenter: parent.verticalCenter

                V2Spinner {
                    anchors.centerIn: parent
                    visible: root.busy
                    size: 30
                    stroke: 4
                    color: root.ink
                }
                VytIcon {
                    anchors.centerIn: parent
                    visible: !root.busy
                    name: root.icon
                    size: root.iconSize
                    color: root.ink
                }
            }
            Text {
                id: labelText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, root.width - 2 * root.shownPadding - root.leadWidth - root.valueWidth))
                text: root.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.t(root.shownFontSize, {w: 700})
                color: root.ink
            }
            Text {
                id: valueText
                anchors.verticalCenter: parent.verticalCenter
                visible: root.value !== ""
                text: root.value
                textFormat: Text.PlainText
                maximumLineCount: 1
                font: Theme.t(root.shownFontSize, {w: 600, tabular: true})
                color: root.lightFill ? Theme.textOnFill : Theme.textSecondary
            }
        }
    }
}
