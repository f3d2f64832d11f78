import QtQuick

// A control icon by name; stand-ins until the kit's icon set is bundled.
Text {
    property string name
    textFormat: Text.PlainText
    text: {
        switch (name) {
        case "play": return "\u25B6"
        case "pause": return "\u275A\u275A"
        case "back": return "\u2190"
        case "back30": return "\u21BA30"
        case "fwd30": return "30\u21BB"
        case "next": return "\u23ED"
        case "film": return "\u25A3"
        case "subtitles": return "\u2261"
        case "audio": return "\u266A"
        case "expand": return "\u2922"
        case "refresh": return "\u21BB"
        case "restart": return "\u21BA"
        case "warning": return "\u26A0"
        }
        return ""
    }
}
