import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The signed-in user's account: avatar, level, dates, contact, ids and the
// permanent deletion.
Page {
    id: page
    objectName: "profilePage"
    title: "个人资料"

    property PageEnvironment appState: null
    property var user

    ProfilePageState {
        id: profile
        user: page.user
        environment: page.appState
    }

    header: PageAppBar {
        title: page.title
        onBackRequested: profile.goBack()
        actions: [
            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: "saveProfileButton"
                visible: !profile.busy
                text: "保存"
                Accessible.name: text
                onClicked: profile.save()
            },
            ProgressRing {
                visible: profile.busy
                running: profile.busy
                implicitWidth: 32
                implicitHeight: 32
                Material.accent: "white"
                Accessible.name: "保存中"
            }
        ]
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.spacing
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(Theme.spacing, (scroller.width - width) / 2)
            y: Theme.spacing
            width: Math.min(scroller.width - 2 * Theme.spacing, 640)
            spacing: Theme.spacing

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 120
                implicitHeight: 120

                Rectangle {
                    anchors.fill: parent
                    radius: 60
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.brand }
                        GradientStop { position: 1; color: Theme.brandDeep }
                    }
                }
                PersonAvatar {
                    anchors.fill: parent
                    size: 120
                    color: "transparent"
                    source: profile.avatarUrl
                }
                AbstractButton {
                    objectName: "profileAvatar"
                    anchors.fill: parent
                    Accessible.name: "更换头像"
                    onClicked: profile.changeAvatar()
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: 36
                    height: 36
                    radius: 18
                    color: Theme.brand
                    border.color: "white"
                    border.width: 2
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "camera_alt"
                        size: 18
                        color: "white"
                    }
                }
            }
            Label {
                objectName: "profileUsername"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: profile.username
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.bold: true
            }
            Rectangle {
                objectName: "levelBadge"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: levelRow.implicitWidth + 24
                implicitHeight: levelRow.implicitHeight + 12
                radius: height / 2
                color: Qt.rgba(profile.levelColor.r, profile.levelColor.g, profile.levelColor.b, 0.1)
                border.color: profile.levelColor
                Row {
                    id: levelRow
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon {
                        name: profile.levelIcon
                        size: 18
                        color: profile.levelColor
                    }
                    Label {
                        text: profile.levelText
                        textFormat: Text.PlainText
                        color: profile.levelColor
                        font.bold: true
                    }
                }
            }

            ProfileCard {
                title: "注册时间"
                RowLayout {
                    spacing: 12
                    MaterialIcon {
                        name: "calendar_today"
                        color: Theme.link
                    }
                    Label {
                        objectName: "createdText"
                        text: profile.createdText
                        textFormat: Text.PlainText
                    }
                }
            }
            ProfileCard {
                title: "联系方式"
                FormTextField {
                    objectName: "phone_field"
                    Layout.fillWidth: true
                    label: "手机号码"
                    placeholderText: "请输入手机号码"
                    iconName: "phone"
                    text: profile.phone
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    onTextEdited: profile.phone = text
                }
                FormTextField {
                    objectName: "email_field"
                    Layout.fillWidth: true
                    label: "绑定邮箱"
                    placeholderText: "未绑定邮箱"
                    iconName: "email"
                    readOnly: true
                    text: profile.email
                }
            }
            ProfileCard {
                title: "账号信息"
                InfoRow {
                    label: "用户ID"
                    value: profile.userIdText
                }
                MenuSeparator { Layout.fillWidth: true }
                InfoRow {
                    label: "用户名"
                    value: profile.username
                }
            }
            ProfileCard {
                title: "账号安全"
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "如需永久注销账号，可在此提交删除。删除后账号及相关数据不可恢复。"
                    color: Theme.placeholderText
                }
                Button {
                    id: deleteAccountButton
                    objectName: "deleteAccountButton"
                    Layout.fillWidth: true
                    text: "永久删除账号"
                    flat: true
                    Accessible.name: text
                    Material.foreground: Theme.badge
                    background: Rectangle {
                        radius: 8
                        color: "transparent"
                        border.color: Theme.badge
                        FocusRing { control: deleteAccountButton }
                    }
                    onClicked: profile.openDeleteDialog()
                }
            }
        }
    }

    component ProfileCard: Pane {
        id: infoCard
        property string title
        default property alias content: cardColumn.data
        Layout.fillWidth: true
        Material.elevation: 1
        padding: Theme.spacing
        background: Rectangle {
            radius: 12
            color: infoCard.Material.background
            border.color: Theme.divider
        }
        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8
            Label {
                text: infoCard.title
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.bold: true
            }
        }
    }

    component InfoRow: RowLayout {
        id: infoRow
        property string label
        property string value
        Layout.fillWidth: true
        Label {
            text: infoRow.label
            textFormat: Text.PlainText
            color: Theme.placeholderText
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideMiddle
            text: infoRow.value
            textFormat: Text.PlainText
        }
    }
}
