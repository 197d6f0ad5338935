import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A form's text field: its label inside while empty and above once used, a
// leading icon, an optional trailing control, the message of a failed check
// under it, and the Chinese selection menu.
TextField {
    id: field

    property string label
    property string iconName
    property alias trailing: trailingHolder.data
    property string errorText
    readonly property bool labelRaised: activeFocus || text.length > 0 || placeholderText.length > 0

    leftPadding: iconName === "" ? 12 : 44
    rightPadding: trailingHolder.children.length > 0 ? 48 : 12
    topPadding: 22
    // Room for the message under the line; the style's underline follows the bottom padding.
    // (Not an inset: any inset set makes the control stretch the underline over the field.)
    readonly property int errorSpace: errorText === "" ? 0 : 20
    bottomPadding: 8 + errorSpace
    Accessible.name: label

    MaterialIcon {
        anchors.left: parent.left
        anchors.leftMargin: 12
        y: (field.height - field.errorSpace - height) / 2
        visible: field.iconName !== ""
        name: field.iconName
        size: 22
        color: field.activeFocus ? field.Material.accent : field.placeholderTextColor
    }

    Label {
        x: field.leftPadding
        y: field.labelRaised ? 2 : (field.height - field.errorSpace - height) / 2
        text: field.label
        textFormat: Text.PlainText
        font.pixelSize: field.labelRaised ? 12 : 16
        color: field.activeFocus ? field.Material.accent : field.placeholderTextColor
        Behavior on y { NumberAnimation { duration: 120 } }
    }

    Label {
        objectName: "fieldError"
        x: field.leftPadding
        y: field.height - 18
        visible: field.errorText !== ""
        text: field.errorText
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.messageBarError
    }

    Item {
        id: trailingHolder
        anchors.right: parent.right
        anchors.rightMargin: 4
        y: (field.height - field.errorSpace - height) / 2
        width: childrenRect.width
        height: childrenRect.height
        // Keys the trailing control leaves would reach the field it sits in
        // and edit it unseen; only those that leave it or close go on.
        Keys.onPressed: (event) => {
            event.accepted = event.key !== Qt.Key_Escape && event.key !== Qt.Key_Return
                             && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Tab
                             && event.key !== Qt.Key_Backtab
        }
    }

    SelectionMenu { objectName: "selectionMenu" }
}
