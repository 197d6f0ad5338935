import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The permanent deletion: the current password and the word DELETE. It stays
// open while the deletion runs and after a refusal.
Dialog {
    id: deleteDialog
    objectName: "deleteAccountDialog"

    property DeleteAccountDialogState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    title: "永久删除账号"
    // While the deletion runs only its answer closes it.
    closePolicy: dialog !== null && dialog.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: deleteDialog.dialog
        function onCloseRequested() { deleteDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    onOpened: passwordField.forceActiveFocus()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "删除后将无法恢复聊天记录、提醒、社交内容等数据。请输入当前密码，并输入 DELETE 确认。"
        }
        FormTextField {
            id: passwordField
            objectName: "delete_password_field"
            Layout.fillWidth: true
            label: "当前密码"
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextChanged: if (deleteDialog.dialog) deleteDialog.dialog.password = text
        }
        FormTextField {
            objectName: "delete_confirm_field"
            Layout.fillWidth: true
            label: "输入 DELETE 确认"
            // A desktop keyboard ignores the hint; the word shows as it is sent.
            font.capitalization: Font.AllUppercase
            inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
            onTextChanged: if (deleteDialog.dialog) deleteDialog.dialog.confirmation = text
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "deleteCancelButton"
            text: "取消"
            flat: true
            enabled: !(deleteDialog.dialog && deleteDialog.dialog.running)
            Accessible.name: text
            onClicked: deleteDialog.close()
        }
        Button {
            id: deleteConfirmButton
            FocusRing { target: deleteConfirmButton.background }
            objectName: "deleteConfirmButton"
            readonly property bool running: deleteDialog.dialog !== null && deleteDialog.dialog.running
            text: running ? "处理中..." : "确认删除"
            enabled: !running
            highlighted: true
            Material.accent: Theme.badge
            Accessible.name: text
            onClicked: if (deleteDialog.dialog) deleteDialog.dialog.confirm()
        }
    }
}
