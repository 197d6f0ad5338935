pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The guestbook wall: the user's sticky notes as tilted cards, with the
// button that opens the composer. Pull the list down, or press F5, to load it
// again; without the user's profile an error view offers "重试".
Item {
    id: page
    objectName: "guestbookPage"

    property PageEnvironment appState: null
    readonly property alias wallState: wallState
    signal viewed()

    GuestbookPageState {
        id: wallState
        environment: page.appState
        onViewed: page.viewed()
    }

    Shortcut {
        sequence: "F5"
        enabled: page.visible
        onActivated: wallState.reload()
    }

    BusyIndicator {
        objectName: "wallLoading"
        anchors.centerIn: parent
        running: wallState.isLoading && !wallState.profileFailed
        visible: running
        Accessible.name: "加载中"
    }

    Column {
        objectName: "wallError"
        anchors.centerIn: parent
        spacing: 12
        visible: wallState.profileFailed
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 64
            color: Theme.placeholderIcon
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "加载失败"
            textFormat: Text.PlainText
            color: Theme.placeholderText
        }
        Button {
            objectName: "wallRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "重试"
            Accessible.name: text
            onClicked: wallState.retry()
        }
    }

    Column {
        objectName: "wallEmpty"
        anchors.centerIn: parent
        spacing: 12
        visible: !wallState.isLoading && !wallState.profileFailed && noteList.count === 0
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "note"
            size: 64
            color: Theme.placeholderIcon
        }
        Label {
            text: "还没有便签，快来发布第一张吧！"
            textFormat: Text.PlainText
            color: Theme.placeholderText
        }
    }

    ListView {
        id: noteList
        objectName: "noteList"
        anchors.fill: parent
        visible: !wallState.isLoading && !wallState.profileFailed && count > 0
        clip: true
        model: wallState.notes
        // No current row: the list would keep one made and move an unseen
        // marker after it as the rows above are measured, drawing every frame.
        currentIndex: -1
        topMargin: 8
        bottomMargin: 88
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: "便签列表"
        onDragEnded: if (contentY < originY - topMargin - 64) wallState.reload()

        delegate: StickyNoteCard {
            id: card
            required property int index
            required property var model
            width: ListView.view.width
            noteId: card.model.noteId
            author: card.model.author
            content: card.model.content
            noteColor: card.model.noteColor
            tilt: card.model.tilt
            moodEmoji: card.model.moodEmoji
            menuLabel: card.model.menuLabel
            imageUrls: card.model.imageUrls
            tileSize: card.model.tileSize
            timeLabel: card.model.timeLabel
            reactions: card.model.reactions
            replies: card.model.replies
            onReplyRequested: wallState.showReplyDialog(card.index)
            onReactionChosen: type => wallState.addReaction(card.index, type)
            onPickerRequested: wallState.showReactionPicker(card.index)
            onMenuChosen: wallState.chooseMenuAction(card.index)
            onReplyPressed: replyIndex => wallState.pressReply(card.index, replyIndex)
            onImageOpened: imageIndex => wallState.showImageViewer(card.index, imageIndex)
        }
    }

    RoundButton {
        id: postNoteButton
        FocusRing { target: postNoteButton.background }
        objectName: "postNoteButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        enabled: wallState.canPost
        text: "发布便签"
        Accessible.name: text
        icon.source: ""
        radius: 24
        implicitHeight: 48
        leftPadding: 16
        rightPadding: 20
        Material.background: Theme.brand
        Material.foreground: "white"
        contentItem: RowLayout {
            spacing: 6
            MaterialIcon { name: "add"; color: "white"; size: 22 }
            Label {
                text: "发布便签"
                textFormat: Text.PlainText
                color: "white"
                font.bold: true
            }
        }
        onClicked: wallState.openPostPage()
    }
}
