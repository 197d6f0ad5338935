import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// Page 3 of the main page. Stands in for the settings page until it is built:
// it takes the user and reports a saved theme.
Page {
    id: page
    objectName: "settingsPage"
    title: "设置"

    property var user
    signal themeSaved()
    signal menuRequested()

    header: ToolBar {
        Material.foreground: "white"
        ToolButton {
            objectName: "drawerButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "菜单"
            contentItem: MaterialIcon {
                name: "menu"
                color: "white"
            }
            onClicked: page.menuRequested()
        }
        Label {
            anchors.centerIn: parent
            text: page.title
            textFormat: Text.PlainText
            font.pixelSize: 18
            color: "white"
        }
    }
}
