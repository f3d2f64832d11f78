import QtQuick
import Quno.Kit

// A progress bar with a caption, wrapping with 10 between the lines, each
// item centred across its line.
WrapLine {
    id: progress
    property real fraction: 0
    property string caption: ""
    spacing: 14
    runSpacing: 10
    V2Bar {
        width: 180
        height: 5
        value: progress.fraction
    }
    Text {
        visible: progress.caption !== ""
        text: progress.caption
        textFormat: Text.PlainText
        color: Theme.w(0.7)
        font: Theme.mono(PhonePortrait.active ? 12 : 20, {spacing: 0.02})
    }
}
