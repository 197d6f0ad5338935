pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "回复留言": the reply text with an emoji palette; a tile adds its emoji at
// the end of the text.
Dialog {
    id: replyDialog
    objectName: "replyDialog"

    property ReplyDialogState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    focus: true
    title: "回复留言"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: replyDialog.dialog
        function onCloseRequested() { replyDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    onOpened: replyField.forceActiveFocus()

    ColumnLayout {
        width: parent ? parent.width : implicitWidth
        spacing: 8

        // Three lines high, then it scrolls.
        ScrollingTextArea {
            Layout.fillWidth: true
            field: replyField
            minimumLines: 3

            TextArea {
                id: replyField
                objectName: "replyField"
                placeholderText: "说点什么吧..."
                Accessible.name: "说点什么吧..."
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                padding: 8
                color: replyDialog.dialog ? replyDialog.dialog.textColor : Theme.nearBlack
                placeholderTextColor: Theme.placeholderText
                background: Rectangle {
                    radius: 6
                    color: replyDialog.dialog ? replyDialog.dialog.fieldColor : "white"
                    border.color: Theme.divider
                }
                text: replyDialog.dialog ? replyDialog.dialog.text : ""
                onTextChanged: if (replyDialog.dialog && replyDialog.dialog.text !== text) replyDialog.dialog.text = text
                SelectionMenu {}
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            clip: true
            Flow {
                width: replyDialog.availableWidth
                spacing: 4
                Repeater {
                    model: replyDialog.dialog ? replyDialog.dialog.palette : []
                    delegate: AbstractButton {
                        id: emojiTile
                        required property string modelData
                        objectName: "emojiTile"
                        width: 40
                        height: 40
                        // The typing goes on in the field after an emoji.
                        focusPolicy: Qt.NoFocus
                        Accessible.name: emojiTile.modelData
                        background: Rectangle { radius: 8; color: emojiTile.down ? Theme.divider : "transparent" }
                        contentItem: Label {
                            text: emojiTile.modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 24
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: {
                            if (!replyDialog.dialog)
                                return
                            replyDialog.dialog.appendEmoji(emojiTile.modelData)
                            // It went on the end; so does the caret.
                            replyField.cursorPosition = replyField.length
                        }
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "replyCancelButton"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: replyDialog.close()
        }
        Button {
            objectName: "replySendButton"
            text: "发送"
            flat: true
            // A click leaves the keys in the field: an empty reply is
            // refused and the user types on.
            focusPolicy: Qt.TabFocus
            Accessible.name: text
            onClicked: if (replyDialog.dialog) replyDialog.dialog.send()
        }
    }
}
