pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// Page 0 of the main page: the conversation with the assistant over the chat
// background, the thinking row, the quick buttons and the input bar.
Page {
    id: page
    objectName: "mainChatPage"

    property PageEnvironment environment: null
    property var user
    property int unreadCount: 0
    signal menuRequested()

    readonly property alias chatState: chatState

    // The keys a main page shown after signing in hands over.
    function takeFirstKeys() { inputField.forceActiveFocus() }

    background: Rectangle { color: chatState.backdropColor }

    MainChatPageState {
        id: chatState
        environment: page.environment
        user: page.user
        unreadCount: page.unreadCount
    }

    // The chat background behind everything.
    Rectangle {
        objectName: "chatBackgroundFill"
        anchors.fill: parent
        color: chatState.backgroundColor
    }
    Image {
        id: backgroundImage
        objectName: "chatBackgroundImage"
        anchors.fill: parent
        visible: chatState.backgroundKind === MainChatPageState.Image && status === Image.Ready
        source: chatState.backgroundKind === MainChatPageState.Image ? chatState.backgroundImageUrl : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        onStatusChanged: if (status === Image.Error) chatState.backgroundImageFailed()
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.1)
        }
    }

    header: ToolBar {
        height: 33
        Material.primary: chatState.barColor
        background: Rectangle { color: chatState.barColor }
        Material.foreground: "white"

        ToolButton {
            id: menuButton
            FocusRing { round: true; border.color: "white" }
            objectName: "drawerButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            height: 33
            Accessible.name: "菜单"
            contentItem: ChatIcon {
                name: "menu"
                color: "white"
                size: 22
            }
            onClicked: page.menuRequested()

            UnreadBadge {
                objectName: "menuBadge"
                // Half outside the button, so the menu icon stays readable.
                anchors.horizontalCenter: parent.right
                anchors.horizontalCenterOffset: -4
                anchors.top: parent.top
                anchors.topMargin: 1
                text: chatState.badgeText
            }
        }
        ToolButton {
            FocusRing { round: true; border.color: "white" }
            objectName: "newConversationButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 33
            Accessible.name: "新对话"
            ToolTip.visible: hovered
            ToolTip.text: "新对话"
            contentItem: ChatIcon {
                name: "add_comment"
                color: "white"
                size: 22
            }
            onClicked: chatState.startNewConversation()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: messageList
            objectName: "messageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: chatState.messages
            // No current row: the list would keep one made and move an unseen
            // marker after it as the rows above are measured, drawing every frame.
            currentIndex: -1
            topMargin: 16
            bottomMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "对话"

            delegate: MessageBubble {
                required property var model

                isUser: model.isUser
                kind: model.kind
                text: model.text
                previewText: model.previewText
                showsText: model.showsText
                offersFullText: model.offersFullText
                imageUrl: model.imageUrl
                fileName: model.fileName
                fileTypeLabel: model.fileTypeLabel
                fileIcon: model.fileIcon
                category: model.category
                listContent: model.categoryList
                reminderColor: page.chatState.barColor
                x: 16
                width: ListView.view.width - 32
                userAvatarUrl: chatState.userAvatarUrl
                assistantLook: chatState.assistantLook
                onTextSelectionRequested: (text) => page.openTextDialog("选择文字", text, 14)
                onFullTextRequested: (text) => page.openTextDialog("完整内容", text, 15)
                onReminderRequested: (text) => chatState.showReminderDialog(text)
                onCompleteRequested: (category, id, text) => chatState.categoryLists.complete(category, id, text)
                onAddRequested: (category) => chatState.categoryLists.add(category)
                onEditRequested: (category) => chatState.categoryLists.edit(category)
            }

            // The newest message stays in view when the window is resized.
            EndInView { list: messageList }

            TapHandler {
                onTapped: page.forceActiveFocus()
            }

            NumberAnimation {
                id: scrollAnimation
                target: messageList
                property: "contentY"
                duration: 280
                easing.type: Easing.OutCubic
            }

            function scrollToEnd() {
                if (!page.visible || count === 0)
                    return
                const maxExtent = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
                const action = chatState.scrollActionFor(maxExtent, contentY)
                if (action === MainChatPageState.Animate) {
                    scrollAnimation.stop()
                    scrollAnimation.to = maxExtent
                    scrollAnimation.start()
                } else if (action === MainChatPageState.Jump) {
                    scrollAnimation.stop()
                    contentY = maxExtent
                }
            }
        }

        Row {
            objectName: "thinkingRow"
            Layout.leftMargin: 16
            Layout.bottomMargin: 4
            visible: chatState.isLoading
            spacing: 8
            ProgressRing {
                width: 20
                height: 20
                running: parent.visible
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: "AI 正在思考..."
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.placeholderText
            }
        }

        QuickButtonArea {
            Layout.fillWidth: true
            visible: chatState.quickButtonState === MainChatPageState.Visible
            buttons: chatState.quickButtons
            labelColor: chatState.inputTextColor
        }
        ToolButton {
            id: expandQuickButtons
            objectName: "expandQuickButtons"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 12
            visible: chatState.quickButtonState === MainChatPageState.Collapsed
            Accessible.name: "展开快捷按键"
            background: Rectangle {
                radius: 20
                color: Qt.rgba(0.62, 0.62, 0.62, 0.15)
                border.width: 1
                border.color: "#9E9E9E"
                FocusRing { control: expandQuickButtons }
            }
            contentItem: ChatIcon { name: "keyboard_arrow_left"; size: 20; color: chatState.inputTextColor }
            onClicked: chatState.expandQuickButtons()
        }

        // The upload under way: the file's name over a thin line.
        ColumnLayout {
            objectName: "uploadProgress"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: chatState.uploading
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: chatState.uploadName
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: 12
                color: Theme.placeholderText
            }
            ProgressBar {
                Layout.fillWidth: true
                from: 0
                to: 1
                value: chatState.uploadFraction
                Accessible.name: "上传进度"
            }
        }

        // The input bar.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: inputRow.implicitHeight + 16
            color: Qt.colorEqual(chatState.inputTextColor, "white") ? Qt.rgba(0, 0, 0, 0.3) : Qt.rgba(1, 1, 1, 0.9)

            RowLayout {
                id: inputRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 4

                ToolButton {
                    FocusRing { round: true }
                    objectName: "attachButton"
                    Layout.alignment: Qt.AlignBottom
                    Accessible.name: "添加"
                    ToolTip.visible: hovered
                    ToolTip.text: "添加"
                    contentItem: ChatIcon { name: "add_circle_outline"; color: Theme.brand }
                    onClicked: chatState.openAttachmentMenu()
                }

                // It grows with its text up to a third of the page, then scrolls.
                ScrollingTextArea {
                    Layout.fillWidth: true
                    Layout.maximumHeight: page.height / 3
                    field: inputField
                    maximumLines: 0

                    TextArea {
                        id: inputField
                        objectName: "chatInput"
                        placeholderText: "输入消息..."
                        Accessible.name: "输入消息..."
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: chatState.inputTextColor
                        // The bar follows the user's theme, not the desktop's look: so does its hint.
                        placeholderTextColor: Qt.colorEqual(chatState.inputTextColor, "white")
                                              ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.38)
                        rightPadding: micButton.width + 4
                        selectByMouse: true
                        persistentSelection: true
                        onTextChanged: chatState.inputText = text

                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                                event.accepted = chatState.handleHistoryKey(event.key, inputField.inputMethodComposing
                                                                           || inputField.preeditText !== "")
                            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                       && !(event.modifiers & Qt.ShiftModifier)
                                       && !inputField.inputMethodComposing) {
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
                            contentItem: ChatIcon {
                                name: chatState.isListening ? "mic" : "mic_none"
                                color: chatState.isListening ? "#E53935" : Theme.placeholderText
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
                    Accessible.name: "发送"
                    ToolTip.visible: hovered
                    ToolTip.text: "发送"
                    background: Item {
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: chatState.sendGradientStart }
                                GradientStop { position: 1; color: chatState.sendGradientEnd }
                            }
                            opacity: sendButton.down ? 0.8 : 1
                            FocusRing { control: sendButton }
                        }
                    }
                    contentItem: ChatIcon { name: "send"; color: "white"; size: 20 }
                    onClicked: chatState.send()
                }
            }
        }
    }

    ChatTextDialog {
        id: textDialog
        parent: Overlay.overlay
        onCopyAllRequested: (text) => chatState.copyAllText(text)
    }

    function openTextDialog(title, text, size) {
        textDialog.title = title
        textDialog.text = text
        textDialog.textSize = size
        textDialog.open()
    }

    // The page replaced the field's text: caret at its end, nothing selected.
    Connections {
        target: chatState
        function onInputTextReplaced() {
            inputField.text = chatState.inputText
            inputField.cursorPosition = inputField.length
            inputField.deselect()
        }
        function onScrollToEndRequested() { messageList.scrollToEnd() }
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
