pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The private chat with one friend: the header with the friend and the menu,
// the conversation (reloaded every 5 seconds), and the input bar.
Page {
    id: page
    objectName: "chatPage"

    // Opened (from the friends list or a notification) or come back to, the
    // chat's input has the keys, unless a sheet or dialog holds them.
    StackView.onActivated: if (PageKeys.areNowhere(page)) inputField.forceActiveFocus()
    enabled: !chatState.blocking

    // The root hands every page its environment under this name.
    property PageEnvironment appState: null
    property double friendId: 0
    property string friendName

    readonly property alias chatState: chatState

    background: Rectangle { color: Theme.socialBackground }

    ChatPageState {
        id: chatState
        environment: page.appState
        friendId: page.friendId
        friendName: page.friendName
    }

    // The page takes nothing while the friend's block is on its way: say so.
    BusyIndicator {
        objectName: "blockingIndicator"
        anchors.centerIn: parent
        z: 10
        running: chatState.blocking
        visible: running
        Material.accent: chatState.primaryColor
        Accessible.name: "拉黑对方"
    }

    header: ToolBar {
        implicitHeight: 56
        background: Rectangle {
            color: "white"
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.divider
            }
        }

        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 4
            spacing: 8

            ToolButton {
                FocusRing { round: true }
                objectName: "backButton"
                Accessible.name: "返回"
                contentItem: MaterialIcon { name: "arrow_back"; color: Theme.nearBlack; size: 24 }
                onClicked: chatState.close()
            }
            PersonAvatar {
                objectName: "friendAvatar"
                source: chatState.friendAvatarUrl
                initial: chatState.friendInitial
                color: chatState.primaryColor
                accessibleName: chatState.friendName + " 的头像"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "friendNameLabel"
                    Layout.fillWidth: true
                    text: chatState.friendName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.nearBlack
                }
                Label {
                    text: "在线"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.online
                }
            }
            ToolButton {
                id: moreButton
                FocusRing { round: true }
                objectName: "moreButton"
                Accessible.name: "更多"
                contentItem: MaterialIcon { name: "more_vert"; color: Theme.nearBlack; size: 24 }
                onClicked: topMenu.open()

                Menu {
                    id: topMenu
                    objectName: "chatTopMenu"
                    y: moreButton.height

                    component TopMenuItem: MenuItem {
                        id: entry
                        property string actionKey
                        property string iconName
                        property color iconColor
                        Accessible.name: text
                        contentItem: RowLayout {
                            spacing: 12
                            MaterialIcon { name: entry.iconName; color: entry.iconColor; size: 20 }
                            Label {
                                Layout.fillWidth: true
                                text: entry.text
                                textFormat: Text.PlainText
                            }
                        }
                        onTriggered: chatState.handleTopMenuAction(actionKey)
                    }

                    TopMenuItem {
                        objectName: "reminderMenuItem"
                        text: "设置提醒"
                        actionKey: "reminder"
                        iconName: "alarm"
                        iconColor: Theme.warning
                    }
                    TopMenuItem {
                        objectName: "reportMenuItem"
                        text: "举报最近消息"
                        actionKey: "report"
                        iconName: "flag"
                        iconColor: Theme.warning
                    }
                    TopMenuItem {
                        objectName: "blockMenuItem"
                        text: "拉黑对方"
                        actionKey: "block"
                        iconName: "block"
                        iconColor: Theme.badge
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "messageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.role: Accessible.Pane
            Accessible.name: "消息区域"

            // A tap on the messages takes the focus from the field.
            TapHandler {
                onTapped: page.forceActiveFocus()
            }

            BusyIndicator {
                objectName: "loadingIndicator"
                anchors.centerIn: parent
                running: chatState.isLoading
                visible: running
                Material.accent: chatState.primaryColor
                Accessible.name: "加载中"
            }

            Column {
                objectName: "emptyConversation"
                anchors.centerIn: parent
                spacing: 12
                visible: !chatState.isLoading && messageList.count === 0
                MaterialIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "chat_bubble_outline"
                    size: 64
                    color: Theme.placeholderIcon
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: "还没有消息\n快来打个招呼吧！"
                    textFormat: Text.PlainText
                    color: Theme.placeholderText
                }
            }

            ListView {
                id: messageList
                objectName: "messageList"
                anchors.fill: parent
                visible: !chatState.isLoading && count > 0
                clip: true
                model: chatState.messages
                // No current row: the list would keep one made and move an unseen
                // marker after it as the rows above are measured, drawing every frame.
                currentIndex: -1
                spacing: 12
                topMargin: 16
                bottomMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Accessible.role: Accessible.List
                Accessible.name: "聊天记录"

                delegate: PrivateMessageBubble {
                    required property int index
                    required property bool isMe
                    required property string kind
                    required property string content
                    required property string imageUrl
                    required property string fileName
                    required property string fileIcon
                    required property string timeText
                    required property string readText
                    required property string avatarUrl
                    required property string avatarInitial

                    x: 16
                    width: ListView.view.width - 32
                    mine: isMe
                    messageKind: kind
                    messageText: content
                    pictureUrl: imageUrl
                    attachmentName: fileName
                    attachmentIcon: fileIcon
                    time: timeText
                    readState: readText
                    senderAvatarUrl: avatarUrl
                    senderInitial: avatarInitial
                    primaryColor: chatState.primaryColor
                    gradientStart: chatState.gradientStart
                    gradientEnd: chatState.gradientEnd
                    onLongPressed: chatState.openMessageSheet(index)
                    // Opened once the tap is over: a popup opened inside it leaves the
                    // tap unfinished, and after Escape the next click anywhere is lost.
                    onPictureClicked: Qt.callLater(chatState.openImage, index) // qmllint disable type
                    onDownloadClicked: chatState.downloadFile(index)
                }

                // The newest message stays in view when the window is resized.
                EndInView { list: messageList }

                NumberAnimation {
                    id: scrollAnimation
                    target: messageList
                    property: "contentY"
                    duration: 280
                    easing.type: Easing.OutCubic
                }

                function scrollToEnd(animate) {
                    if (!page.visible || count === 0)
                        return
                    const maxExtent = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
                    const action = chatState.scrollActionFor(maxExtent, contentY, animate)
                    if (action === ChatPageState.Animate) {
                        scrollAnimation.stop()
                        scrollAnimation.to = maxExtent
                        scrollAnimation.start()
                    } else if (action === ChatPageState.Jump) {
                        scrollAnimation.stop()
                        contentY = maxExtent
                    }
                }
            }
        }

        // The input bar on its white band.
        Rectangle {
            objectName: "inputBar"
            Layout.fillWidth: true
            implicitHeight: inputRow.implicitHeight + 16
            color: "white"

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.top
                height: 4
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.06) }
                }
            }

            RowLayout {
                id: inputRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 6

                ToolButton {
                    FocusRing { round: true }
                    objectName: "attachButton"
                    Layout.alignment: Qt.AlignBottom
                    Accessible.name: "添加"
                    ToolTip.visible: hovered
                    ToolTip.text: "添加"
                    contentItem: MaterialIcon { name: "add_circle_outline"; color: chatState.primaryColor; size: 26 }
                    onClicked: chatState.openAttachments()
                }

                // It grows with its text up to a third of the page, then scrolls.
                ScrollingTextArea {
                    id: fieldScroll
                    Layout.fillWidth: true
                    Layout.maximumHeight: page.height / 3
                    field: inputField
                    maximumLines: 0
                    Layout.alignment: Qt.AlignVCenter

                    TextArea {
                        id: inputField
                        objectName: "chatInput"
                        placeholderText: "说点什么..."
                        Accessible.name: "说点什么..."
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: chatState.inputTextColor
                        placeholderTextColor: Theme.placeholderText
                        selectByMouse: true
                        persistentSelection: true
                        leftPadding: 14
                        rightPadding: micButton.width + 8
                        topPadding: 10
                        bottomPadding: 10
                        background: Rectangle {
                            radius: 20
                            color: chatState.inputFieldColor
                        }
                        onTextChanged: chatState.inputText = text
                        onActiveFocusChanged: chatState.setInputFocused(activeFocus)

                        Keys.onPressed: (event) => {
                            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && !(event.modifiers & Qt.ShiftModifier)
                                    && !inputField.inputMethodComposing && inputField.preeditText === "") {
                                event.accepted = true
                                chatState.send()
                            }
                        }

                        SelectionMenu {}

                        ToolButton {
                            id: micButton
                            FocusRing { round: true }
                            objectName: "micButton"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            width: 36
                            height: 36
                            Accessible.name: chatState.isListening ? "停止语音输入" : "语音输入"
                            contentItem: MaterialIcon {
                                name: chatState.isListening ? "mic" : "mic_none"
                                color: chatState.isListening ? Theme.badge : Theme.placeholderText
                                size: 22
                            }
                            onClicked: chatState.toggleSpeechRecognition()
                        }
                    }
                }

                RoundButton {
                    id: sendButton
                    objectName: "sendButton"
                    Layout.alignment: Qt.AlignBottom
                    implicitWidth: 44
                    implicitHeight: 44
                    enabled: chatState.canSend
                    Accessible.name: "发送"
                    ToolTip.visible: hovered
                    ToolTip.text: "发送"
                    background: Rectangle {
                        radius: width / 2
                        color: Theme.placeholderIcon
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            opacity: sendButton.enabled || chatState.isSending ? (sendButton.down ? 0.8 : 1) : 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: chatState.gradientStart }
                                GradientStop { position: 1; color: chatState.gradientEnd }
                            }
                        }
                        FocusRing { control: sendButton }
                    }
                    contentItem: Item {
                        MaterialIcon {
                            anchors.centerIn: parent
                            visible: !chatState.isSending
                            name: "send"
                            color: "white"
                            size: 20
                        }
                        ProgressRing {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            visible: chatState.isSending
                            running: visible
                            Material.accent: "white"
                        }
                    }
                    onClicked: chatState.send()
                }
            }
        }
    }

    // The page itself replaced the field's text: caret at its end, nothing selected.
    Connections {
        target: chatState
        function onInputTextReplaced() {
            inputField.text = chatState.inputText
            inputField.cursorPosition = inputField.length
            inputField.deselect()
        }
        function onScrollToEndRequested(animate) { messageList.scrollToEnd(animate) }
        function onWaitingForFrameChanged() {
            if (chatState.waitingForFrame && page.Window.window)
                page.Window.window.update()
        }
    }
    // Work after the next frame: scrolling to the end.
    Connections {
        target: page.Window.window
        enabled: chatState.waitingForFrame
        function onFrameSwapped() { chatState.onFrameSwapped() }
    }
}
