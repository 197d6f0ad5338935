import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// The remark of a friend request: at most 50 characters, required.
Dialog {
    id: remarkDialog
    objectName: "friendRemarkDialog"

    property FriendRemarkDialogState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    focus: true
    title: "添加好友"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: remarkDialog.dialog
        function onCloseRequested() { remarkDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    onOpened: remarkField.forceActiveFocus()

    ColumnLayout {
        width: parent ? parent.width : implicitWidth
        spacing: 8

        Label {
            Layout.fillWidth: true
            text: "请填写备注信息，让对方知道你是谁："
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.placeholderText
        }
        TextField {
            id: remarkField
            objectName: "remarkField"
            Layout.fillWidth: true
            placeholderText: "例如：我是小明"
            Accessible.name: "备注信息"
            selectByMouse: true
            text: remarkDialog.dialog ? remarkDialog.dialog.remark : ""
            onTextChanged: if (remarkDialog.dialog && limiter.fits(text)) remarkDialog.dialog.remark = text
            onAccepted: if (remarkDialog.dialog) remarkDialog.dialog.send()
            TextLimiter { id: limiter; limit: remarkDialog.dialog ? remarkDialog.dialog.limit : 50 }
            SelectionMenu {}
        }
        Label {
            objectName: "remarkCounter"
            Layout.alignment: Qt.AlignRight
            text: limiter.counterText
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.placeholderText
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "remarkCancelButton"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: remarkDialog.close()
        }
        Button {
            objectName: "remarkSendButton"
            text: "发送"
            flat: true
            Accessible.name: text
            onClicked: if (remarkDialog.dialog) remarkDialog.dialog.send()
        }
    }
}
