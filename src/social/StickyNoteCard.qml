pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Marlow

// One sticky note of the wall: a card in the note's colour, turned about its
// centre by the note's tilt, with a translucent strip along its top and a soft
// shadow. The item reserves room above and below for the turned corners, so
// neighbouring cards neither overlap nor clip them.
Item {
    id: note

    property var noteId: 0
    property string author
    property string content
    property color noteColor: Theme.noteDefault
    property real tilt: 0
    property string moodEmoji
    property string menuLabel
    property var imageUrls: []
    property int tileSize: 0
    property string timeLabel
    property var reactions: []
    property var replies: []

    signal replyRequested()
    signal reactionChosen(string type)
    signal pickerRequested()
    signal menuChosen()
    signal replyPressed(int replyIndex)
    signal imageOpened(int imageIndex)

    // What a turned card needs beyond its own height, on each side.
    readonly property real turnMargin: Math.ceil(Math.abs(Math.sin(note.tilt * Math.PI / 180)) * card.width / 2) + 10
    implicitHeight: card.height + 2 * turnMargin
    objectName: "stickyNote"
    Accessible.role: Accessible.Grouping
    Accessible.name: note.author

    RectangularGlow {
        anchors.fill: card
        rotation: card.rotation
        antialiasing: true
        glowRadius: 6
        spread: 0.1
        cornerRadius: card.radius + glowRadius
        color: "#33000000"
    }

    Rectangle {
        id: card
        objectName: "noteCard"
        x: 16
        y: note.turnMargin
        width: note.width - 32
        height: body.implicitHeight + 24
        radius: 6
        color: note.noteColor
        antialiasing: true
        rotation: note.tilt
        transformOrigin: Item.Center

        Rectangle {
            objectName: "noteStrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 10
            radius: card.radius
            color: Qt.rgba(1, 1, 1, 0.5)
            antialiasing: true
        }

        ColumnLayout {
            id: body
            x: 12
            y: 14
            width: card.width - 24
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "noteAuthor"
                    Layout.fillWidth: true
                    text: note.author
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.bold: true
                    font.pixelSize: 15
                    color: Theme.nearBlack
                }
                Label {
                    objectName: "noteMood"
                    visible: note.moodEmoji !== ""
                    text: note.moodEmoji
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                }
                ToolButton {
                    id: menuButton
                    FocusRing { round: true }
                    objectName: "noteMenuButton"
                    implicitWidth: 36
                    implicitHeight: 36
                    Accessible.name: "便签菜单"
                    contentItem: MaterialIcon { name: "more_vert"; color: Theme.placeholderText; size: 20 }
                    onClicked: noteMenu.open()
                    Menu {
                        id: noteMenu
                        y: menuButton.height
                        MenuItem {
                            objectName: "noteMenuEntry"
                            text: note.menuLabel
                            Accessible.name: text !== "" ? text : "便签菜单"
                            onTriggered: note.menuChosen()
                        }
                    }
                }
            }

            Label {
                objectName: "noteContent"
                Layout.fillWidth: true
                visible: text !== ""
                text: note.content
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: Theme.nearBlack
            }

            // One picture across the card.
            Item {
                Layout.fillWidth: true
                visible: note.imageUrls.length > 0 && note.tileSize === 0
                implicitHeight: visible ? 150 : 0
                NotePicture {
                    anchors.fill: parent
                    source: note.imageUrls.length > 0 && note.tileSize === 0 ? note.imageUrls[0] : ""
                    iconSize: 48
                    onOpened: note.imageOpened(0)
                }
            }

            // Square tiles.
            Flow {
                Layout.fillWidth: true
                visible: note.tileSize > 0
                spacing: 8
                Repeater {
                    model: note.tileSize > 0 ? note.imageUrls : []
                    delegate: NotePicture {
                        required property string modelData
                        required property int index
                        width: note.tileSize
                        height: note.tileSize
                        source: modelData
                        iconSize: 32
                        onOpened: note.imageOpened(index)
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(0, 0, 0, 0.1) }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "noteTime"
                    text: note.timeLabel
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.placeholderText
                }
                Item { Layout.fillWidth: true }
                Repeater {
                    model: note.reactions
                    delegate: ReactionChip {
                        required property var modelData
                        objectName: "reactionChip_" + modelData.type
                        emoji: modelData.emoji
                        count: String(modelData.count)
                        Accessible.name: modelData.emoji + " " + modelData.count
                        onClicked: note.reactionChosen(modelData.type)
                    }
                }
                ReactionChip {
                    objectName: "addReactionChip"
                    emoji: "➕"
                    Accessible.name: "添加表情"
                    onClicked: note.pickerRequested()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                visible: note.replies.length > 0
                implicitHeight: 1
                color: Qt.rgba(0, 0, 0, 0.1)
            }

            Repeater {
                model: note.replies
                // Its actions (delete one's own, report another's) open by
                // press and hold, a right click, or Enter, Space or the menu
                // key; a plain click opens nothing.
                delegate: AbstractButton {
                    id: replyBox
                    required property var modelData
                    required property int index
                    objectName: "noteReply"
                    focusPolicy: Qt.TabFocus
                    Layout.fillWidth: true
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 6
                    bottomPadding: 6
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.author + ": " + modelData.content
                    Accessible.onPressAction: note.replyPressed(replyBox.index)
                    onPressAndHold: note.replyPressed(replyBox.index)
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                || event.key === Qt.Key_Space || event.key === Qt.Key_Menu) {
                            event.accepted = true
                            if (!event.isAutoRepeat)
                                note.replyPressed(replyBox.index)
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.45)
                        FocusRing { control: replyBox }
                    }
                    contentItem: ColumnLayout {
                        spacing: 2
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: replyBox.modelData.author
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.bold: true
                                font.pixelSize: 13
                                color: Theme.nearBlack
                            }
                            Label {
                                text: replyBox.modelData.time
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: Theme.placeholderText
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: replyBox.modelData.content
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: Theme.nearBlack
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: note.replyPressed(replyBox.index)
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(0, 0, 0, 0.1) }

            ItemDelegate {
                id: replyPrompt
                focusPolicy: Qt.TabFocus
                objectName: "replyPrompt"
                Layout.fillWidth: true
                implicitHeight: 36
                Accessible.name: "说点什么吧..."
                background: Item { FocusRing { control: replyPrompt } }
                contentItem: RowLayout {
                    spacing: 6
                    MaterialIcon { name: "chat_bubble_outline"; color: Theme.placeholderText; size: 18 }
                    Label {
                        Layout.fillWidth: true
                        text: "说点什么吧..."
                        textFormat: Text.PlainText
                        color: Theme.placeholderText
                        font.pixelSize: 13
                    }
                }
                onClicked: note.replyRequested()
            }
        }
    }

    // An emoji and, after it, a count.
    component ReactionChip: AbstractButton {
        id: chip
        property string emoji
        property string count
        implicitHeight: 28
        implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
        padding: 0
        horizontalPadding: 8
        background: Rectangle {
            radius: 14
            color: chip.down ? Qt.rgba(1, 1, 1, 0.9) : Qt.rgba(1, 1, 1, 0.6)
            FocusRing { control: chip }
        }
        contentItem: Row {
            spacing: 4
            // The emoji alone in the colour face: beside other text the CJK
            // face's own signs (its black text heart) would be drawn instead.
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.emoji
                font.family: "Noto Color Emoji"
                textFormat: Text.PlainText
                font.pixelSize: 13
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.count !== ""
                text: chip.count
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.nearBlack
            }
        }
    }

    component NotePicture: Item {
        id: picture
        property string source
        property int iconSize: 32
        signal opened()

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.divider
            visible: image.status !== Image.Ready
            MaterialIcon {
                anchors.centerIn: parent
                visible: image.status === Image.Error
                name: "broken_image"
                size: picture.iconSize
                color: Theme.placeholderIcon
            }
            ProgressRing {
                anchors.centerIn: parent
                running: image.status === Image.Loading
                visible: running
                implicitWidth: 28
                implicitHeight: 28
            }
        }
        Image {
            id: image
            anchors.fill: parent
            source: picture.source
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: picture.width
            sourceSize.height: picture.height
            visible: false
            smooth: true
            mipmap: true
        }
        OpacityMask {
            anchors.fill: parent
            visible: image.status === Image.Ready
            source: image
            maskSource: Rectangle { width: picture.width; height: picture.height; radius: 8 }
        }
        TapHandler { onTapped: picture.opened() }
        Accessible.role: Accessible.Graphic
        Accessible.name: "图片"
    }
}
