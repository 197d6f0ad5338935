import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A page of the main page whose feature is still to come: a short app bar
// whose button opens the drawer, an icon with a note, and an add button that
// does nothing yet.
Page {
    id: page

    property string iconName
    property string message

    signal menuRequested()

    header: ToolBar {
        height: 33
        Material.background: page.Material.background
        Material.elevation: 0

        ToolButton {
            FocusRing { round: true }
            objectName: "drawerButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            height: 33
            width: 40
            topInset: 0
            bottomInset: 0
            Accessible.name: "菜单"
            contentItem: MaterialIcon {
                name: "more_vert"
                size: 22
                color: page.Material.foreground
            }
            onClicked: page.menuRequested()
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 16

        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: page.iconName
            size: 80
            color: Theme.placeholderIcon
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.message
            textFormat: Text.PlainText
            color: Theme.placeholderText
            font.pixelSize: 18
        }
    }

    RoundButton {
        id: addButton
        FocusRing { target: addButton.background }
        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacing
        width: 56
        height: 56
        highlighted: true
        Accessible.name: "添加"
        contentItem: MaterialIcon {
            name: "add"
            color: "white"
        }
    }
}
