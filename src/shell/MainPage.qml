import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The signed-in user's screen: the current one of four pages under a side
// drawer. Only the current page exists, so leaving the chat ends its conversation.
Page {
    id: page
    objectName: "mainPage"

    property TesselAppState appState: null
    property var user

    // Shown first after signing in (or a saved sign-in), the page hands the
    // keys to its own page (the chat's input) if nothing else holds them.
    property bool keysGiven: false
    StackView.onActivated: {
        if (keysGiven)
            return
        keysGiven = true
        if (PageKeys.areNowhere(page) && pageLoader.item && pageLoader.item.takeFirstKeys)
            pageLoader.item.takeFirstKeys()
    }

    MainPageState {
        id: mainState
        appState: page.appState
        user: page.user
    }

    Loader {
        id: pageLoader
        objectName: "mainPageLoader"
        anchors.fill: parent
        sourceComponent: [chatPage, plansPage, remindersPage, settingsPage][mainState.currentIndex]
    }

    // Qt 6.4's linter does not see the file's ids inside a Component, and its
    // Loader refuses the bound components (pragma ComponentBehavior) it would see.
    // qmllint disable unqualified
    Component {
        id: chatPage
        MainChatPage {
            user: mainState.pageUser
            unreadCount: mainState.pageUnreadCount
            environment: page.appState
            onMenuRequested: drawer.open()
        }
    }
    Component {
        id: plansPage
        PlansPage { onMenuRequested: drawer.open() }
    }
    Component {
        id: remindersPage
        RemindersPage { onMenuRequested: drawer.open() }
    }
    Component {
        id: settingsPage
        SettingsPage {
            user: mainState.pageUser
            environment: page.appState
            onThemeSaved: mainState.onSettingsPageThemeChanged()
            onMenuRequested: drawer.open()
        }
    }
    // qmllint enable unqualified

    Drawer {
        id: drawer
        objectName: "mainDrawer"
        width: Math.min(Theme.drawerWidth, page.width * 0.85)
        height: page.height
        interactive: page.StackView.view === null || page.StackView.status === StackView.Active

        // A window lower than the entries (a screen at 200 %) scrolls them.
        Flickable {
            id: drawerScroll
            anchors.fill: parent
            contentHeight: drawerColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: drawerScroll.contentHeight > drawerScroll.height
                                                    ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            // The entry Tab reaches comes into view.
            readonly property Item keysAt: Window.activeFocusItem
            onKeysAtChanged: if (keysAt && keysAt.parent === drawerColumn) reveal(keysAt)
            function reveal(entry) {
                const top = entry.mapToItem(drawerColumn, 0, 0).y
                if (top < contentY)
                    contentY = top
                else if (top + entry.height > contentY + height)
                    contentY = Math.min(contentHeight - height, top + entry.height - height)
            }

            ColumnLayout {
                id: drawerColumn
                width: drawerScroll.width
                height: Math.max(drawerScroll.height, implicitHeight)
                spacing: 0

                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 176

                    DiagonalGradient {
                        anchors.fill: parent
                        startColor: mainState.gradientStart
                        endColor: mainState.gradientEnd
                    }

                    Column {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: Theme.spacing
                        spacing: 12

                        PersonAvatar {
                            objectName: "drawerAvatar"
                            size: 70
                            color: Qt.rgba(1, 1, 1, 0.3)
                            source: mainState.avatarUrl
                            showsLoading: true
                        }

                        Label {
                            objectName: "drawerUsername"
                            width: parent.width
                            elide: Text.ElideRight
                            text: mainState.username
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 18
                            font.bold: true
                        }
                    }
                }

                DrawerEntry {
                    objectName: "drawerChat"
                    text: "对话"
                    iconName: "chat_bubble"
                    onClicked: {
                        mainState.switchPage(MainPageState.ChatPage)
                        drawer.close()
                    }
                }
                DrawerEntry {
                    objectName: "drawerFiles"
                    text: "文件管理"
                    iconName: "folder"
                    onClicked: {
                        drawer.close()
                        mainState.openFileManager()
                    }
                }
                DrawerEntry {
                    objectName: "drawerFriends"
                    text: "朋友"
                    iconName: "people"
                    badgeText: mainState.unreadBadgeText
                    onClicked: {
                        drawer.close()
                        mainState.openSocialPage()
                    }
                }
                MenuSeparator { Layout.fillWidth: true }
                DrawerEntry {
                    objectName: "drawerGuide"
                    text: "点我成精"
                    iconName: "lightbulb"
                    accent: true
                    onClicked: {
                        drawer.close()
                        mainState.openUserGuide()
                    }
                }
                DrawerEntry {
                    objectName: "drawerSettings"
                    text: "设置"
                    iconName: "settings"
                    onClicked: {
                        mainState.switchPage(MainPageState.SettingsPage)
                        drawer.close()
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }

    component DrawerEntry: ItemDelegate {
        id: entry

        property string iconName
        property string badgeText
        property bool accent: false

        Layout.fillWidth: true
        // Reached by Tab (a delegate takes no focus by default); a click leaves the focus where it is.
        focusPolicy: Qt.TabFocus
        Accessible.name: text
        leftPadding: Theme.spacing

        contentItem: Row {
            spacing: 32

            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: entry.iconName
                color: entry.accent ? Theme.guide : entry.Material.foreground
                opacity: entry.accent ? 1 : 0.7
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                color: entry.accent ? Theme.guide : entry.Material.foreground
                font.pixelSize: 15
            }
            UnreadBadge {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.badgeText
            }
        }
    }

    // Work after the next frame (the first one reports the page as ready).
    Connections {
        target: page.Window.window
        enabled: mainState.waitingForFrame
        function onFrameSwapped() { mainState.onFrameSwapped() }
    }
    Connections {
        target: mainState
        function onWaitingForFrameChanged() {
            if (mainState.waitingForFrame && page.Window.window)
                page.Window.window.update()
        }
    }
}
