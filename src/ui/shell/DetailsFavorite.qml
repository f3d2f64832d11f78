import QtQuick
import Quno.Kit
import Quno.Shell

// The "My list" toggle of a details page.
RoundBtn {
    property bool favorite: false
    objectName: "details-favorite"
    icon: favorite ? "check" : "plus"
    label: favorite ? Tr.in_my_list : Tr.my_list
}
