import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A form's text field: its label inside while empty and above once used, a
// leading icon, an optional trailing control, and the Chinese selection menu.
TextField {
    id: field

    property string label
    property string iconName
    property alias trailing: trailingHolder.data
    readonly property bool labelRaised: activeFocus || text.length > 0

    leftPadding: iconName === "" ? 12 : 44
    rightPadding: trailingHolder.children.length > 0 ? 48 : 12
    topPadding: 22
    bottomPadding: 8
    Accessible.name: label

    MaterialIcon {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: field.iconName !== ""
        name: field.iconName
        size: 22
        color: field.activeFocus ? field.Material.accent : field.placeholderTextColor
    }

    Label {
        x: field.leftPadding
        y: field.labelRaised ? 2 : (field.height - height) / 2
        text: field.label
        textFormat: Text.PlainText
        font.pixelSize: field.labelRaised ? 12 : 16
        color: field.activeFocus ? field.Material.accent : field.placeholderTextColor
        Behavior on y { NumberAnimation { duration: 120 } }
    }

    Item {
        id: trailingHolder
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }

    SelectionMenu { objectName: "selectionMenu" }
}
