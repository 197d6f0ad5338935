import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// Page 3 of the main page: the user's header, the account and look pages,
// the server's web pages and sign-out. A saved theme is reported upwards.
Page {
    id: page
    objectName: "settingsPage"
    title: "设置"

    property var user
    property PageEnvironment environment: null
    signal themeSaved()
    signal menuRequested()

    SettingsPageState {
        id: settings
        environment: page.environment
        user: page.user
        onThemeChanged: page.themeSaved()
    }

    header: ToolBar {
        implicitHeight: 33
        background: Item {}
        ToolButton {
            FocusRing { round: true }
            objectName: "drawerButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "菜单"
            contentItem: MaterialIcon {
                name: "more_vert"
                color: page.Material.foreground
            }
            onClicked: page.menuRequested()
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + Theme.spacing
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 100
                Layout.margins: Theme.spacing

                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: settings.gradientStart }
                        GradientStop { position: 1; color: settings.gradientEnd }
                    }
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: Theme.spacing
                    spacing: Theme.spacing

                    PersonAvatar {
                        objectName: "settingsAvatar"
                        size: 60
                        color: Qt.rgba(1, 1, 1, 0.3)
                        source: settings.avatarUrl
                    }
                    Label {
                        objectName: "settingsUsername"
                        Layout.fillWidth: true
                        text: settings.username
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 20
                        font.bold: true
                        elide: Text.ElideRight
                    }
                }
            }

            SettingsRow {
                Layout.fillWidth: true
                objectName: "profileRow"
                text: "个人资料"
                iconName: "person_outline"
                onClicked: settings.openProfile()
            }
            SettingsRow {
                Layout.fillWidth: true
                objectName: "assistantLookRow"
                text: "助理形象"
                iconName: "smart_toy"
                onClicked: settings.openAssistantLook()
            }
            SettingsRow {
                Layout.fillWidth: true
                objectName: "themeRow"
                text: "主题设置"
                iconName: "palette"
                onClicked: settings.openTheme()
            }
            SettingsRow {
                Layout.fillWidth: true
                objectName: "chatBackgroundRow"
                text: "对话背景"
                iconName: "image"
                onClicked: settings.openChatBackground()
            }
            SettingsRow {
                Layout.fillWidth: true
                objectName: "changePasswordRow"
                text: "修改密码"
                iconName: "lock"
                onClicked: settings.openChangePassword()
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 24
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                objectName: "privacyRow"
                text: "隐私政策"
                subtitle: "查看应用隐私政策页面"
                iconName: "privacy_tip"
                endIcon: "open_in_new"
                onClicked: settings.openPrivacyPolicy()
            }
            SettingsRow {
                Layout.fillWidth: true
                objectName: "supportRow"
                text: "支持页面"
                subtitle: "查看帮助、联系方式与支持说明"
                iconName: "support_agent"
                endIcon: "open_in_new"
                onClicked: settings.openSupport()
            }
            SettingsRow {
                Layout.fillWidth: true
                objectName: "termsRow"
                text: "用户协议"
                subtitle: "查看服务条款与使用规范"
                iconName: "description"
                endIcon: "open_in_new"
                onClicked: settings.openTerms()
            }
            SettingsRow {
                Layout.fillWidth: true
                objectName: "logoutRow"
                text: "退出登录"
                iconName: "logout"
                endIcon: ""
                tint: Theme.badge
                onClicked: settings.logout()
            }
        }
    }
}
