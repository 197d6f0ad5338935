import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Marlow

// One message of the assistant chat: the avatar and the bubble with an
// image, a file card, a category list or the text preview. It keeps no
// state: everything it shows comes from the message model's roles.
Item {
    id: bubble
    objectName: "messageBubble"

    property bool isUser: false
    property int kind: ChatMessageModel.TextBubble
    property string text
    property string previewText
    property bool showsText: false
    property bool offersFullText: false
    property string imageUrl
    property string fileName
    property string fileTypeLabel
    property string fileIcon
    property string category
    property var listContent: ({})
    property color reminderColor: Theme.brand
    property string userAvatarUrl
    property string assistantLook

    signal textSelectionRequested(string text)
    signal fullTextRequested(string text)
    signal reminderRequested(string text)
    signal completeRequested(string category, int id, string text)
    signal addRequested(string category)
    signal editRequested(string category)

    readonly property color userColor: Theme.brand
    readonly property color assistantColor: "#EEEEEE"
    readonly property color textColor: isUser ? "white" : "#212121"
    readonly property int avatarSize: 30
    readonly property int gap: 8
    readonly property real contentMaxWidth: Math.max(80, width - avatarSize - gap - 32 - 48)

    implicitWidth: 360
    implicitHeight: row.implicitHeight + 12

    Row {
        id: row
        anchors.top: parent.top
        anchors.left: bubble.isUser ? undefined : parent.left
        anchors.right: bubble.isUser ? parent.right : undefined
        layoutDirection: bubble.isUser ? Qt.RightToLeft : Qt.LeftToRight
        spacing: bubble.gap

        // The avatar beside the bubble: the user's picture, or the assistant's look.
        Item {
            width: bubble.avatarSize
            height: bubble.avatarSize

            AssistantAvatarCircle {
                visible: !bubble.isUser
                anchors.fill: parent
                size: bubble.avatarSize
                value: bubble.assistantLook
            }

            Item {
                id: userAvatar
                visible: bubble.isUser
                anchors.fill: parent
                Accessible.role: Accessible.Graphic
                Accessible.name: "我的头像"

                readonly property bool showsImage: bubble.userAvatarUrl !== "" && avatarImage.status === Image.Ready

                Rectangle {
                    id: avatarDisc
                    anchors.fill: parent
                    radius: width / 2
                    color: "#E0E0E0"
                }
                Image {
                    id: avatarImage
                    anchors.fill: parent
                    source: bubble.isUser ? bubble.userAvatarUrl : ""
                    sourceSize.width: bubble.avatarSize * 2
                    sourceSize.height: bubble.avatarSize * 2
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: false
                }
                OpacityMask {
                    anchors.fill: parent
                    source: avatarImage
                    maskSource: avatarDisc
                    visible: userAvatar.showsImage
                }
                ChatIcon {
                    anchors.centerIn: parent
                    visible: !userAvatar.showsImage
                    name: "person"
                    size: 20
                    color: "#9E9E9E"
                }
            }
        }

        Item {
            id: body
            objectName: "bubbleBody"
            // A loader without a size of its own takes its item's.
            width: content.item ? content.width + 32 : 32
            height: content.item ? content.height + 24 : 24
            Accessible.role: Accessible.StaticText
            Accessible.name: bubble.text
            Accessible.description: "长按选择文字"

            // Corners of 20 except the one next to the avatar, of 4.
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: bubble.isUser ? bubble.userColor : bubble.assistantColor
            }
            Rectangle {
                width: 20
                height: 20
                radius: 4
                anchors.top: parent.top
                anchors.left: bubble.isUser ? undefined : parent.left
                anchors.right: bubble.isUser ? parent.right : undefined
                color: bubble.isUser ? bubble.userColor : bubble.assistantColor
            }

            TapHandler {
                onLongPressed: bubble.textSelectionRequested(bubble.text)
            }

            Loader {
                id: content
                x: 16
                y: 12
                sourceComponent: {
                    switch (bubble.kind) {
                    case ChatMessageModel.ImageBubble: return imageContent
                    case ChatMessageModel.FileCardBubble: return fileCard
                    case ChatMessageModel.EmptyCategoryListBubble:
                    case ChatMessageModel.LiveCategoryListBubble: return categoryList
                    default: return preview
                    }
                }
            }
        }
    }

    // Qt 6.4's linter does not see the file's ids inside a Component, and its
    // Loader refuses the bound components (pragma ComponentBehavior) it would see.
    // qmllint disable unqualified
    Component {
        id: preview
        TextPreview {}
    }

    Component {
        id: imageContent
        Column {
            spacing: 8

            Item {
                id: picture
                objectName: "bubbleImage"
                width: 200
                height: image.status === Image.Ready && image.implicitWidth > 0
                        ? Math.round(200 * image.implicitHeight / image.implicitWidth) : 200
                Accessible.role: Accessible.Graphic
                Accessible.name: "图片"

                Rectangle {
                    id: pictureMask
                    anchors.fill: parent
                    radius: 8
                    visible: false
                }
                Image {
                    id: image
                    anchors.fill: parent
                    source: bubble.imageUrl
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: false
                }
                OpacityMask {
                    anchors.fill: parent
                    source: image
                    maskSource: pictureMask
                    visible: image.status === Image.Ready
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    visible: image.status === Image.Loading
                    color: "transparent"
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: parent.visible
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 16
                        visible: image.progress > 0 && image.progress < 1
                        text: Math.round(image.progress * 100) + "%"
                        textFormat: Text.PlainText
                        color: bubble.textColor
                    }
                }
                Rectangle {
                    objectName: "imageFailedBox"
                    anchors.fill: parent
                    radius: 8
                    visible: image.status === Image.Error
                    color: "#E0E0E0"
                    Column {
                        anchors.centerIn: parent
                        spacing: 6
                        ChatIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "broken_image"
                            size: 40
                            color: "#9E9E9E"
                        }
                        Label {
                            text: "图片加载失败"
                            color: "#757575"
                        }
                    }
                }
            }

            Loader {
                active: bubble.showsText
                visible: active
                sourceComponent: TextPreview { maximumWidth: 200 }
            }
        }
    }

    Component {
        id: fileCard
        Rectangle {
            objectName: "fileCard"
            width: Math.min(cardRow.implicitWidth + 24, bubble.contentMaxWidth)
            height: cardRow.implicitHeight + 24
            radius: 8
            color: bubble.isUser ? Qt.rgba(1, 1, 1, 0.2) : "#FAFAFA"
            border.color: bubble.isUser ? Qt.rgba(1, 1, 1, 0.3) : "#E0E0E0"
            Accessible.role: Accessible.StaticText
            Accessible.name: bubble.fileName + "，" + bubble.fileTypeLabel

            Row {
                id: cardRow
                x: 12
                y: 12
                spacing: 12

                ChatIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: bubble.fileIcon
                    size: 40
                    color: bubble.isUser ? "white" : "#0D47A1"
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        width: Math.min(implicitWidth, bubble.contentMaxWidth - 24 - 52)
                        text: bubble.fileName
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        color: bubble.textColor
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Label {
                        text: bubble.fileTypeLabel
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: bubble.textColor
                        opacity: 0.8
                    }
                }
            }
        }
    }

    Component {
        id: categoryList
        CategoryListSlot {
            width: implicitWidth
            category: bubble.category
            text: bubble.text
            list: bubble.listContent
            isUser: bubble.isUser
            textColor: bubble.textColor
            reminderColor: bubble.reminderColor
            maximumWidth: bubble.contentMaxWidth
            onCompleteRequested: (id, text) => bubble.completeRequested(bubble.category, id, text)
            onAddRequested: bubble.addRequested(bubble.category)
            onEditRequested: bubble.editRequested(bubble.category)
            onReminderRequested: (text) => bubble.reminderRequested(text)
            onFullTextRequested: (text) => bubble.fullTextRequested(text)
            onTextSelectionRequested: (text) => bubble.textSelectionRequested(text)
        }
    }

    // The text in at most 3 lines; a tap opens the whole text. A text too
    // long for it is a Tab stop too, and Enter or Space opens it.
    component TextPreview: Column {
        id: previewColumn
        objectName: "textPreview"

        property real maximumWidth: bubble.contentMaxWidth

        width: Math.min(Math.max(previewText.implicitWidth, link.visible ? link.implicitWidth : 0), maximumWidth)
        spacing: 4
        activeFocusOnTab: bubble.offersFullText
        Accessible.role: Accessible.Button
        Accessible.name: bubble.previewText
        Accessible.onPressAction: bubble.fullTextRequested(bubble.previewText)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    bubble.fullTextRequested(bubble.previewText)
            }
        }

        Label {
            id: previewText
            width: previewColumn.width
            text: bubble.previewText
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: bubble.textColor
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Label {
            id: link
            objectName: "fullTextLink"
            visible: bubble.offersFullText
            text: "查看完整内容"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: bubble.isUser ? Qt.rgba(1, 1, 1, 0.92) : "#1E88E5"
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: bubble.fullTextRequested(bubble.previewText)

            // The preview is no control: it has the keys by Tab alone, and
            // its ring goes round the link.
            FocusRing {
                visible: previewColumn.activeFocus
                border.color: bubble.isUser ? "white" : Theme.brand
            }
        }
        TapHandler {
            onTapped: bubble.fullTextRequested(bubble.previewText)
        }
    }
    // qmllint enable unqualified
}
