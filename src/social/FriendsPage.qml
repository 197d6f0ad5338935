pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The friends tab: the request banner, one card per friend with the unread
// count and the last message, and the add-friend button. Pull the list down,
// or press F5, to load it again.
Item {
    id: page
    objectName: "friendsPage"

    property PageEnvironment appState: null
    readonly property alias friendsState: friendsState

    FriendsPageState {
        id: friendsState
        environment: page.appState
    }

    Shortcut {
        sequence: "F5"
        enabled: page.visible
        onActivated: friendsState.reload()
    }

    BusyIndicator {
        objectName: "friendsLoading"
        anchors.centerIn: parent
        running: friendsState.isLoading
        visible: running
        Material.accent: friendsState.primaryColor
        Accessible.name: "加载中"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !friendsState.isLoading

        Rectangle {
            objectName: "requestBanner"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: friendsState.requestCount > 0
            implicitHeight: bannerRow.implicitHeight + 16
            radius: 12
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(friendsState.gradientStart.r, friendsState.gradientStart.g, friendsState.gradientStart.b, 0.1) }
                GradientStop { position: 1; color: Qt.rgba(friendsState.gradientEnd.r, friendsState.gradientEnd.g, friendsState.gradientEnd.b, 0.1) }
            }

            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.margins: 8
                anchors.leftMargin: 12
                spacing: 8
                MaterialIcon { name: "notifications"; color: friendsState.primaryColor; size: 22 }
                Label {
                    objectName: "requestBannerText"
                    Layout.fillWidth: true
                    text: friendsState.requestBannerText
                    textFormat: Text.PlainText
                    color: friendsState.primaryColor
                    font.bold: true
                }
                Button {
                    objectName: "viewRequestsButton"
                    text: "查看"
                    flat: true
                    Accessible.name: text
                    Material.foreground: friendsState.primaryColor
                    onClicked: friendsState.showFriendRequests()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "noFriends"
                anchors.centerIn: parent
                spacing: 12
                visible: friendList.count === 0
                MaterialIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "people"
                    size: 64
                    color: Theme.placeholderIcon
                }
                Label {
                    text: "还没有好友，快去添加吧！"
                    textFormat: Text.PlainText
                    color: Theme.placeholderText
                }
            }

            ListView {
                id: friendList
                objectName: "friendList"
                anchors.fill: parent
                visible: count > 0
                clip: true
                model: friendsState.friends
                // No current row: the list would keep one made and move an unseen
                // marker after it as the rows above are measured, drawing every frame.
                currentIndex: -1
                spacing: 8
                topMargin: 4
                bottomMargin: 88
                ScrollBar.vertical: ScrollBar {}
                Accessible.role: Accessible.List
                Accessible.name: "好友列表"
                // Pulled down past its top and let go: the list loads again.
                onDragEnded: if (contentY < originY - topMargin - 64) friendsState.reload()

                delegate: ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    id: card
                    required property int index
                    required property string name
                    required property string initial
                    required property string avatarUrl
                    required property string lastMessage
                    required property string timeText
                    required property string badgeText
                    // Its deletion on its way: the card takes nothing until the list is in again.
                    required property bool deleting

                    objectName: "friendCard"
                    enabled: !deleting
                    opacity: deleting ? 0.5 : 1
                    x: 12
                    width: ListView.view.width - 24
                    implicitHeight: 72
                    Accessible.name: name
                    background: Rectangle {
                        radius: 12
                        color: card.down ? Theme.divider : "white"
                    }
                    onClicked: friendsState.openChat(index)
                    contentItem: Item {}

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 4
                        spacing: 12
                        PersonAvatar {
                            source: card.avatarUrl
                            initial: card.initial
                            color: friendsState.primaryColor
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: card.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 16
                                    font.weight: Font.DemiBold
                                    color: Theme.nearBlack
                                }
                                Label {
                                    visible: card.timeText !== ""
                                    text: card.timeText
                                    textFormat: Text.PlainText
                                    font.pixelSize: 11
                                    color: Theme.placeholderText
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: card.lastMessage
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 13
                                color: Theme.placeholderText
                            }
                        }
                        UnreadBadge {
                            objectName: "unreadBadge"
                            text: card.badgeText
                        }
                        ToolButton {
                            id: cardMenuButton
                            FocusRing { round: true }
                            objectName: "friendMenuButton"
                            Accessible.name: card.name + " 的操作"
                            contentItem: MaterialIcon { name: "more_vert"; color: Theme.placeholderText; size: 22 }
                            onClicked: cardMenu.open()

                            Menu {
                                id: cardMenu
                                y: cardMenuButton.height
                                MenuItem {
                                    text: "发消息"
                                    Accessible.name: text
                                    onTriggered: friendsState.openChat(card.index)
                                }
                                MenuItem {
                                    text: "设置提醒"
                                    Accessible.name: text
                                    onTriggered: friendsState.showFriendReminder(card.index)
                                }
                                MenuItem {
                                    text: "删除好友"
                                    Accessible.name: text
                                    Material.foreground: Theme.badge
                                    onTriggered: friendsState.deleteFriend(card.index)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    RoundButton {
        id: addFriendButton
        FocusRing { target: addFriendButton.background }
        objectName: "addFriendButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitWidth: 56
        implicitHeight: 56
        Accessible.name: "添加好友"
        ToolTip.visible: hovered
        ToolTip.text: "添加好友"
        Material.background: friendsState.primaryColor
        // While a search is on its way it shows so and starts no other.
        enabled: !friendsState.searching
        contentItem: Item {
            MaterialIcon {
                anchors.centerIn: parent
                visible: !friendsState.searching
                name: "person_add"
                color: "white"
            }
            ProgressRing {
                anchors.centerIn: parent
                width: 28
                height: 28
                running: friendsState.searching
                visible: running
                Material.accent: "white"
                Accessible.name: "搜索中"
            }
        }
        onClicked: friendsState.showAddFriendDialog()
    }
}
