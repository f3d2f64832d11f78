import QtQuick
import Quno.Kit

// A small upper-case label, with an optional icon or live dot.
Row {
    id: kicker
    property string text: ""
    property string icon: ""
    property bool liveDot: false
    // The most it may take; the text is cut with an ellipsis past it.
    property real maxWidth: Infinity
    readonly property bool phone: PhonePortrait.active
    readonly property real leadWidth: (liveDot ? 26 : 0) + (icon !== "" ? (phone ? 16 : 26) + 12 : 0)
    spacing: 0

    Rectangle {
        visible: kicker.liveDot
        anchors.verticalCenter: parent.verticalCenter
        width: 12; height: 12; radius: 6
        color: Theme.accent
    }
    Item { visible: kicker.liveDot; width: 14; height: 1 }
    VytIcon {
        visible: kicker.icon !== ""
        anchors.verticalCenter: parent.verticalCenter
        name: kicker.icon
        filled: true
        size: kicker.phone ? 16 : 26
        color: Theme.accent
    }
    Item { visible: kicker.icon !== ""; width: 12; height: 1 }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, kicker.maxWidth - kicker.leadWidth))
        text: kicker.text.toUpperCase()
        textFormat: Text.PlainText
        color: Theme.accent
        font: Theme.mono(kicker.phone ? 11 : 20, {spacing: kicker.phone ? 0.12 : 0.22})
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
