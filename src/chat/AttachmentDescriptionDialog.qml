import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// The description of pictures or files for the assistant: optional, up to
// three lines shown; "取消" or a click outside gives none.
Dialog {
    id: dialog
    objectName: "attachmentDescriptionDialog"

    property AttachmentDescriptionState dialogState: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    title: dialogState ? dialogState.title : ""

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: descriptionField.forceActiveFocus()

    // Up to three lines, then it scrolls.
    ScrollingTextArea {
        anchors.left: parent.left
        anchors.right: parent.right
        field: descriptionField
        maximumLines: 3

        TextArea {
            id: descriptionField
            objectName: "attachmentDescriptionField"
            placeholderText: "请输入描述（可选）"
            Accessible.name: placeholderText
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            persistentSelection: true
            onTextChanged: if (dialog.dialogState) dialog.dialogState.text = text

            SelectionMenu {}
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "attachmentDescriptionCancel"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            objectName: "attachmentDescriptionConfirm"
            text: "确定"
            flat: true
            Accessible.name: text
            onClicked: dialog.dialogState.confirm()
        }
    }
}
