pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "朋友": the friends and the guestbook wall as two tabs. Both are made when
// the page opens and keep their state while the user switches, so the wall
// loads (and clears its badge) at once.
Page {
    id: page
    objectName: "socialCenterPage"

    property PageEnvironment appState: null
    readonly property alias centreState: centreState

    SocialCenterPageState {
        id: centreState
        environment: page.appState
    }

    background: Rectangle { color: Theme.socialBackground }

    header: ToolBar {
        implicitHeight: 56
        background: DiagonalGradient {
            startColor: centreState.gradientStart
            endColor: centreState.gradientEnd
        }

        ToolButton {
            FocusRing { round: true; border.color: "white" }
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "返回"
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
            onClicked: centreState.goBack()
        }
        Label {
            anchors.centerIn: parent
            text: "朋友"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    // The tabs under the content, not in the page's footer: Tab then goes
    // down the page, from the back arrow through the open tab to the tabs.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: centreState.currentTab

            FriendsPage {
                id: friends
                appState: page.appState
            }
            Connections {
                target: friends.friendsState
                function onRequestsChanged() { centreState.takeFriendRequestCount(friends.friendsState.requestCount) }
            }
            GuestbookPage {
                id: wall
                appState: page.appState
                onViewed: centreState.handleGuestbookViewed()
            }
        }

        TabBar {
            id: tabs
            objectName: "socialTabs"
            Layout.fillWidth: true
            currentIndex: centreState.currentTab
            Material.accent: centreState.primaryColor

            Repeater {
                model: [
                    { label: "好友", icon: "people", name: "friendsTab" },
                    { label: "留言墙", icon: "message", name: "guestbookTab" }
                ]
                delegate: TabButton {
                    id: tab
                    required property var modelData
                    required property int index
                    objectName: tab.modelData.name
                    text: tab.modelData.label
                    Accessible.name: tab.modelData.label
                    readonly property color tint: centreState.currentTab === tab.index ? centreState.primaryColor
                                                                                         : Theme.placeholderText
                    readonly property string badge: tab.index === 0 ? centreState.friendsBadge : centreState.guestbookBadge
                    implicitHeight: 60
                    contentItem: ColumnLayout {
                        spacing: 2
                        Item {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 24
                            implicitHeight: 24
                            MaterialIcon { anchors.centerIn: parent; name: tab.modelData.icon; color: tab.tint; size: 24 }
                            UnreadBadge {
                                objectName: tab.modelData.name + "Badge"
                                text: tab.badge
                                anchors.left: parent.right
                                anchors.leftMargin: -8
                                anchors.top: parent.top
                                anchors.topMargin: -6
                            }
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: tab.text
                            textFormat: Text.PlainText
                            color: tab.tint
                            font.pixelSize: 12
                        }
                    }
                    onClicked: centreState.selectTab(tab.index)
                }
            }
        }
    }
}
