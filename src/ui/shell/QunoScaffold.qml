import QtQuick
import Quno.Kit
import Quno.Shell

// The frame of every section screen and detail page: a collapsed side menu on
// the left that expands while it holds the focus and the header with logo,
// clock and profile button; in phone portrait a top bar with a sections sheet
// and, on section screens, the bottom tabs.
Item {
    id: frame
    // The current section, -1 on the detail pages.
    property int section: -1
    default property alias content: body.data
    property string initial: ""
    property color avatarColor: Theme.accent
    property color ink: Theme.background
    signal select(int section)
    signal profile()

    readonly property bool phone: PhonePortrait.active
    readonly property bool tabs: phone && section >= 0
    readonly property alias shellFocus: focusState

    // The home screen's Back: true when it moved the focus into the menu.
    function focusMenu() { return focusState.focusMenu() }
    function focusProfile() { return focusState.focusProfile() }

    ShellFocus {
        id: focusState
        menu: frame.phone ? null : sideNav
        profileButton: frame.phone ? null : header.button
        current: frame.section
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.bottomMargin: frame.tabs ? 64 : 0
    }

    PhoneTabs {
        visible: frame.tabs
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        current: frame.section
        onPicked: (s) => frame.select(s)
    }

    Rectangle {
        visible: frame.phone
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: Theme.background
    }

    Item {
        visible: frame.phone
        y: 4
        x: frame.section < 0 || Nav.canPop(frame) ? 64 : 16
        width: parent.width - x - 8
        height: 56
        VytLogo {
            anchors.verticalCenter: parent.verticalCenter
            size: 28
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            IconBtn {
                icon: "user"
                onPressed: frame.profile()
            }
            IconBtn {
                objectName: "mobile-sections"
                icon: "list"
                onPressed: sheet.open()
            }
        }
    }

    SectionsSheet {
        id: sheet
        current: frame.section
        onPicked: (s) => frame.select(s)
    }

    QunoHeader {
        id: header
        visible: !frame.phone
        x: 180
        y: VytEnv.isTv ? 54 : 24
        width: frame.width - 180 - 96
        shellFocus: focusState
        initial: frame.initial
        avatarColor: frame.avatarColor
        ink: frame.ink
        onActivated: frame.profile()
    }

    QunoSideNav {
        id: sideNav
        visible: !frame.phone
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        shellFocus: focusState
        current: frame.section
        onPicked: (s) => frame.select(s)
    }
}
