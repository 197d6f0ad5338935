import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// Page 0 of the main page. Stands in for the assistant chat until it is
// built: it takes the user and the unread total, shown on its menu button.
Page {
    id: page
    objectName: "mainChatPage"

    property var user
    property int unreadCount: 0
    property string unreadBadgeText
    signal menuRequested()

    header: ToolBar {
        Material.foreground: "white"
        ToolButton {
            id: menuButton
            objectName: "drawerButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "菜单"
            contentItem: MaterialIcon {
                name: "menu"
                color: "white"
            }
            onClicked: page.menuRequested()

            UnreadBadge {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 4
                text: page.unreadBadgeText
            }
        }
        Label {
            anchors.centerIn: parent
            text: "marlow"
            font.pixelSize: 18
            color: "white"
        }
    }
}
