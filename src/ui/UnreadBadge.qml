import QtQuick
import QtQuick.Controls
import Marlow

// A count on a red box; hidden when it has no text.
Rectangle {
    id: badge

    property string text

    visible: text !== ""
    implicitWidth: Math.max(implicitHeight, label.implicitWidth + 12)
    implicitHeight: label.implicitHeight + 4
    radius: Theme.badgeRadius
    color: Theme.badge
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 12
        font.bold: true
    }
}
