import QtQuick
import Quno.Kit

// The meta row under a details title: the age badge, the rating with its
// star, the texts between dots and an outline badge per version tag. It
// wraps with 10 between its lines, each item centred across its line.
WrapLine {
    id: row
    property var texts: []
    property string age: ""
    property string rating: ""
    property var tags: []
    readonly property string ratingLabel: CardText.ratingText(rating, Strings.lang)
    spacing: 18
    runSpacing: 10

    Rectangle {
        objectName: "age-badge"
        visible: row.age !== ""
        width: Math.max(36, ageText.implicitWidth + 16)
        height: 36
        radius: 8
        color: DetailsText.ageColor(row.age)
        Text {
            id: ageText
            anchors.centerIn: parent
            text: row.age
            textFormat: Text.PlainText
            font: Theme.t(20, {w: 700})
            color: DetailsText.ageInk(row.age)
        }
    }
    Row {
        visible: row.ratingLabel !== ""
        height: 36
        spacing: 6
        VytIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "star"
            filled: true
            size: 24
            color: Theme.accent
        }
        Text {
            objectName: "rating-text"
            anchors.verticalCenter: parent.verticalCenter
            text: row.ratingLabel
            textFormat: Text.PlainText
            font: Theme.t(22, {w: 600, tabular: true})
            color: Theme.text
        }
    }
    Repeater {
        model: row.texts
        delegate: Row {
            required property string modelData
            required property int index
            height: 36
            spacing: 18
            Rectangle {
                visible: index > 0 || row.ratingLabel !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 6; height: 6; radius: 3
                color: Theme.w(0.4)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: modelData
                textFormat: Text.PlainText
                font: Theme.t(22)
                color: Theme.textSecondary
            }
        }
    }
    Repeater {
        model: row.tags
        delegate: Item {
            required property string modelData
            width: badge.implicitWidth
            height: 36
            V2Badge {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                text: modelData
                kind: BadgeKind.Outline
            }
        }
    }
}
