import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// One entry of the settings list: leading icon, title, optional subtitle,
// and a chevron or an open-in-new mark at its end.
ItemDelegate {
    id: row

    property string iconName
    property string subtitle
    property string endIcon: "chevron_right"
    property color tint: row.Material.foreground

    // Reached by Tab (a delegate takes no focus by default); a click leaves the focus where it is.
    focusPolicy: Qt.TabFocus
    Accessible.name: text
    leftPadding: Theme.spacing
    rightPadding: Theme.spacing

    // Its children anchor to each other by id; made at once, it still replaces the style's item.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: Math.max(40, texts.implicitHeight)

        MaterialIcon {
            id: leading
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: row.iconName
            color: row.tint
        }
        Column {
            id: texts
            anchors.left: leading.right
            anchors.leftMargin: 2 * Theme.spacing
            anchors.right: ending.left
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                width: parent.width
                text: row.text
                textFormat: Text.PlainText
                color: row.tint
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Label {
                width: parent.width
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                color: Theme.placeholderText
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        MaterialIcon {
            id: ending
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: row.endIcon !== ""
            name: row.endIcon
            color: Theme.placeholderText
        }
    }
}
