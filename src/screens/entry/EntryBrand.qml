import QtQuick
import Quno.Kit
import Quno.Shell

// The brand panel beside the sign-in form: the lens with the logo and the
// tagline of the brand being previewed.
Item {
    id: brand
    property string tagline: ""
    readonly property real h: height
    readonly property real lensSize: Math.max(220, Math.min(460, 0.42 * h))

    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            const g = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, Math.max(width, height) * 0.7)
            g.addColorStop(0, "#1a1a14")
            g.addColorStop(1, "#080808")
            ctx.fillStyle = g
            ctx.fillRect(0, 0, width, height)
        }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 120
        spacing: brand.h < 1000 ? 24 : 48
        QunoLens {
            anchors.horizontalCenter: parent.horizontalCenter
            size: brand.lensSize
            orbitText: Tr.fl_quno_entry_ring
            inner: Component {
                Item {
                    VytLogo {
                        anchors.centerIn: parent
                        size: 0.16 * brand.lensSize
                    }
                }
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: brand.tagline
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: Theme.text
            font: Theme.serif(brand.h < 1000 ? 34 : 44, {italic: true})
        }
    }
}
