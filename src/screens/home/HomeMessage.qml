import QtQuick
import Quno.Kit

// A panel message: icon and title, the body (scrolling past 520) and the one
// button that closes it. The button is all a remote can focus, so Up and Down
// scroll the body.
Column {
    id: root
    property DialogHandle dialog
    property string title: ""
    property string body: ""
    property bool warning: false
    spacing: 28

    Keys.onUpPressed: (event) => event.accepted = bodyBox.scroll(-1)
    Keys.onDownPressed: (event) => event.accepted = bodyBox.scroll(1)

    Row {
        spacing: 20
        width: root.width
        VytIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.warning ? "info" : "check"
            size: 40
            color: root.warning ? "#F3821D" : Theme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: root.width - 60
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Theme.serif(52)
            color: Theme.text
        }
    }
    Flickable {
        id: bodyBox
        objectName: "message-body"
        visible: root.body !== ""
        width: root.width
        height: Math.min(520, bodyText.implicitHeight)
        contentHeight: bodyText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // A step of about four lines towards `dir` (-1 up, 1 down); false at that end.
        function scroll(dir) {
            const line = bodyText.lineCount > 0 ? bodyText.implicitHeight / bodyText.lineCount : 32
            const end = Math.max(0, contentHeight - height)
            const to = Math.max(0, Math.min(end, contentY + dir * 4 * line))
            if (Math.abs(to - contentY) < 0.5)
                return false
            contentY = to
            return true
        }
        Text {
            id: bodyText
            width: root.width
            text: root.body
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Theme.t(26)
            color: "#B5B5B5"
        }
    }
    V2Button {
        objectName: "message-ok"
        label: Tr.msg_ok
        primary: true
        autofocus: true
        onPressed: if (root.dialog) root.dialog.close(true)
    }
}
