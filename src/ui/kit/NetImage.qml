import QtQuick
import Quno.Kit

// An image from an address, with a text fallback (a title or initials) shown
// while no frame of the current address is there, when loading fails, and for
// addresses that are not http(s), which are never fetched. A second address,
// when given, is shown instead of one that cannot be fetched or fails to load
// (a title's own poster under the art of its details).
Item {
    id: root

    property string url: ""
    property string fallbackUrl: ""
    property string fallback: ""
    // "cover" fills the box (cropping), "contain" fits inside it.
    property string fit: "cover"
    // The width at which the picture is decoded; 0 for its own.
    property int cacheWidth: 0
    property real fontSize: 24
    property int alignment: Qt.AlignCenter
    property color background: "transparent"
    // Rounded corners for the picture and the background (a frame's radius).
    property real radius: 0

    // Each time a frame of the picture is shown.
    signal shown()

    // The address on show: `url`, or `fallbackUrl` once `url` has failed.
    readonly property string shownUrl: !failed.url && NetImageSource.fetchable(url) ? url : fallbackUrl
    readonly property bool fetching: NetImageSource.fetchable(shownUrl)
    readonly property bool pictureShown: fetching && picture.status === Image.Ready
    // The picture on show fills the whole box and has no alpha channel.
    readonly property bool covering: pictureShown && rounded.visible && rounded.opaque

    QtObject {
        id: failed
        property bool url: false
    }
    onUrlChanged: failed.url = false

    // A covering picture hides it: drawn beneath, it would cost a fill of
    // the whole box on every frame for nothing.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.background
        visible: !root.covering
    }

    Text {
        objectName: "fallback"
        anchors.fill: parent
        anchors.margins: Math.max(8, root.width * 0.08)
        visible: !root.pictureShown && text !== ""
        text: root.fallback
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        font: Theme.serif(1.3 * root.fontSize)
        lineHeight: 1.0
        color: Theme.w(0.55)
    }

    Image {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        // The one place that says where pictures come from.
        source: root.fetching ? NetImageSource.source(root.shownUrl) : ""
        sourceSize.width: root.cacheWidth > 0 ? root.cacheWidth : undefined
        asynchronous: true
        smooth: true
        fillMode: root.fit === "contain" ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        horizontalAlignment: root.alignment & Qt.AlignLeft ? Image.AlignLeft
            : root.alignment & Qt.AlignRight ? Image.AlignRight : Image.AlignHCenter
        verticalAlignment: root.alignment & Qt.AlignTop ? Image.AlignTop
            : root.alignment & Qt.AlignBottom ? Image.AlignBottom : Image.AlignVCenter
        // With rounded corners the picture is drawn by `rounded` instead; the
        // Image stays in the scene (transparent) so that its texture follows.
        opacity: root.pictureShown && root.radius <= 0 ? 1 : 0
        clip: root.fit !== "contain"
        onStatusChanged: {
            if (status === Image.Error && root.shownUrl === root.url && root.fallbackUrl !== "")
                failed.url = true
            else if (status === Image.Ready && root.fetching)
                root.shown()
        }
    }

    RoundedImage {
        id: rounded
        anchors.fill: parent
        visible: root.pictureShown && root.radius > 0
        source: root.radius > 0 ? picture : null
        radius: root.radius
        cover: root.fit !== "contain"
        alignment: root.alignment
    }
}
