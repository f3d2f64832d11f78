import QtQuick
import Quno.Kit

// The header clock: the time, read every 15 s.
Text {
    id: root

    property real size: 26

    ClockText { id: clock }

    text: clock.text
    textFormat: Text.PlainText
    font: Theme.mono(size, {w: 500, spacing: 0.04})
    lineHeight: 1.0
    color: Theme.text
}
