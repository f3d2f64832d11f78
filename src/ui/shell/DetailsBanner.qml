import QtQuick
import Quno.Kit

// The phone portrait picture above a details page's title.
Item {
    id: banner
    property string image: ""
    property string fallbackImage: ""
    objectName: "details-banner"
    height: width * 9 / 16

    Rectangle {
        anchors.fill: parent
        color: "#141414"
        visible: banner.image === "" && banner.fallbackImage === ""
    }
    NetImage {
        anchors.fill: parent
        visible: banner.image !== "" || banner.fallbackImage !== ""
        url: banner.image
        fallbackUrl: banner.fallbackImage
        fit: "cover"
        cacheWidth: 720
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.6; color: "#00080808" }
            GradientStop { position: 1.0; color: "#FF080808" }
        }
    }
}
