import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Marlow

// One message of the private chat: the sender's avatar at the bottom of the
// row, the bubble (the theme gradient for the user's own, white for the
// friend's) with a text, a picture or a file card, and the time with the read
// state under it. A press and hold, or a right click, asks for the message's
// sheet; a right click on selected text opens the selection menu instead.
Item {
    id: row

    property bool mine: false
    property string messageKind: "text"
    property string messageText
    property string pictureUrl
    property string attachmentName
    property string attachmentIcon
    property string time
    property string readState
    property string senderAvatarUrl
    property string senderInitial
    property color primaryColor: Theme.brand
    property color gradientStart: Theme.brand
    property color gradientEnd: Theme.brandDeep

    readonly property color textColor: mine ? "white" : Theme.nearBlack
    readonly property real bubbleMaxWidth: Math.max(120, width * 0.7)

    signal longPressed()
    signal pictureClicked()
    signal downloadClicked()

    implicitHeight: Math.max(bubble.height + footer.height + 4, avatar.height)

    PersonAvatar {
        id: avatar
        x: row.mine ? row.width - width : 0
        anchors.bottom: parent.bottom
        anchors.bottomMargin: footer.height + 4
        source: row.senderAvatarUrl
        initial: row.senderInitial
        color: row.primaryColor
    }

    Rectangle {
        id: bubble
        objectName: "messageBubble"
        x: row.mine ? avatar.x - 8 - width : avatar.width + 8
        width: Math.min(row.bubbleMaxWidth, content.naturalWidth + 28)
        height: content.implicitHeight + 20
        radius: 18
        color: "white"
        gradient: row.mine ? ownGradient : null
        Accessible.role: Accessible.StaticText
        // A picture or file without a caption is still named.
        Accessible.name: row.messageText !== "" ? row.messageText
            : row.messageKind === "image" ? "图片"
            : row.messageKind === "file" ? "文件 " + row.attachmentName : "消息"

        Gradient {
            id: ownGradient
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: row.gradientStart }
            GradientStop { position: 1; color: row.gradientEnd }
        }

        // The author's bottom corner is nearly square. The user's own carries
        // on the bubble's gradient over the slice it covers.
        Rectangle {
            width: bubble.radius
            height: bubble.radius
            anchors.bottom: parent.bottom
            anchors.left: row.mine ? undefined : parent.left
            anchors.right: row.mine ? parent.right : undefined
            radius: 4
            color: "white"
            gradient: row.mine ? cornerGradient : null

            Gradient {
                id: cornerGradient
                readonly property real from: Math.max(0, 1 - bubble.radius / Math.max(1, bubble.width))
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: Qt.rgba(row.gradientStart.r + (row.gradientEnd.r - row.gradientStart.r) * cornerGradient.from,
                                   row.gradientStart.g + (row.gradientEnd.g - row.gradientStart.g) * cornerGradient.from,
                                   row.gradientStart.b + (row.gradientEnd.b - row.gradientStart.b) * cornerGradient.from,
                                   1)
                }
                GradientStop { position: 1; color: row.gradientEnd }
            }
        }

        TapHandler {
            enabled: row.messageKind !== "text"
            acceptedButtons: Qt.RightButton
            onTapped: row.longPressed()
        }
        TapHandler {
            enabled: row.messageKind !== "text"
            onLongPressed: row.longPressed()
        }

        Column {
            id: content
            // What the content needs unwrapped; the bubble caps it.
            readonly property real naturalWidth: row.messageKind === "text" ? selectable.implicitWidth
                : Math.max(caption.implicitWidth, row.messageKind === "image" ? 200
                           : row.messageKind === "file" ? 240 : 0)
            x: 14
            y: 10
            width: bubble.width - 28
            spacing: 8

            TextEdit {
                id: selectable
                objectName: "messageText"
                visible: row.messageKind === "text"
                width: parent.width
                text: row.messageText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: row.textColor
                selectionColor: row.mine ? Qt.rgba(1, 1, 1, 0.35) : Qt.rgba(0.4, 0.5, 0.9, 0.35)
                selectedTextColor: row.textColor
                font.pixelSize: 15
                Accessible.name: text

                SelectionMenu { id: selectionMenu; opensItself: false }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: selectable.selectedText !== "" ? selectionMenu.open() : row.longPressed()
                }
                TapHandler {
                    onLongPressed: row.longPressed()
                }
            }

            // Caption of a picture or a file, and the plain text of any other kind.
            Label {
                id: caption
                visible: row.messageKind !== "text"
                width: parent.width
                text: row.messageText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.textColor
                font.pixelSize: row.messageKind === "plain" ? 15 : 14
                lineHeight: row.messageKind === "plain" ? 1.4 : 1
            }

            Item {
                objectName: "messagePicture"
                visible: row.messageKind === "image"
                implicitWidth: 200
                implicitHeight: 200
                Accessible.role: Accessible.Button
                Accessible.name: "查看图片 " + row.attachmentName

                Image {
                    id: picture
                    anchors.fill: parent
                    source: row.messageKind === "image" ? row.pictureUrl : ""
                    sourceSize.width: 400
                    sourceSize.height: 400
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: false
                }
                Rectangle {
                    id: pictureMask
                    anchors.fill: parent
                    radius: 8
                    visible: false
                }
                OpacityMask {
                    anchors.fill: parent
                    visible: picture.status === Image.Ready
                    source: picture
                    maskSource: pictureMask
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    visible: picture.status === Image.Error
                    color: Theme.placeholderIcon
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "broken_image"
                        color: Theme.placeholderText
                        size: 40
                    }
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: picture.status === Image.Loading
                    visible: running
                }
                TapHandler {
                    onTapped: row.pictureClicked()
                }
            }

            Rectangle {
                objectName: "fileCard"
                visible: row.messageKind === "file"
                width: parent.width
                height: cardRow.implicitHeight + 20
                radius: 8
                color: row.mine ? Qt.rgba(1, 1, 1, 0.2) : Theme.socialBackground

                RowLayout {
                    id: cardRow
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 10
                    MaterialIcon {
                        name: row.attachmentIcon
                        size: 32
                        color: row.mine ? "white" : Theme.link
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: row.attachmentName
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: row.textColor
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Label {
                            text: "点击下载"
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: row.textColor
                            opacity: 0.7
                        }
                    }
                    ToolButton {
                        FocusRing { round: true; border.color: row.mine ? "white" : Theme.brand }
                        objectName: "downloadButton"
                        Accessible.name: "下载 " + row.attachmentName
                        contentItem: MaterialIcon {
                            name: "download"
                            color: row.mine ? "white" : Theme.link
                        }
                        onClicked: row.downloadClicked()
                    }
                }
            }
        }
    }

    Row {
        id: footer
        x: row.mine ? bubble.x + bubble.width - width : bubble.x
        anchors.top: bubble.bottom
        anchors.topMargin: 4
        spacing: 6
        Label {
            text: row.time
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.placeholderText
        }
        Label {
            visible: row.readState !== ""
            text: row.readState
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: row.readState === "已读" ? Theme.link : Theme.placeholderText
        }
    }
}
