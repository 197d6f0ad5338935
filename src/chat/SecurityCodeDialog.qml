import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// A security-code dialog (create, verify or reset): the prompt, masked
// numeric fields, the error in red, and its two buttons. Modal; a click
// outside does not close it, Escape cancels.
Dialog {
    id: dialog
    objectName: "securityCodeDialog"

    property SecurityCodeDialogState dialogState: null
    readonly property bool submitting: dialogState !== null && dialogState.submitting

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: dialogState ? dialogState.title : ""

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: (emailField.visible ? emailField : codeField).forceActiveFocus()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        Label {
            objectName: "securityPrompt"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: dialog.dialogState ? dialog.dialogState.prompt : ""
        }
        FormTextField {
            id: emailField
            objectName: "securityEmailCodeField"
            Layout.fillWidth: true
            visible: dialog.dialogState !== null && dialog.dialogState.emailCodeLabel !== ""
            label: dialog.dialogState ? dialog.dialogState.emailCodeLabel : "邮箱验证码"
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
            onTextChanged: if (dialog.dialogState) dialog.dialogState.emailCode = text
            onAccepted: dialog.dialogState.submit()
        }
        FormTextField {
            id: codeField
            objectName: "securityCodeField"
            Layout.fillWidth: true
            label: dialog.dialogState ? dialog.dialogState.codeLabel : "安全验证码"
            placeholderText: dialog.dialogState ? dialog.dialogState.codeHint : ""
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onTextChanged: if (dialog.dialogState) dialog.dialogState.code = text
            onAccepted: dialog.dialogState.submit()
        }
        FormTextField {
            objectName: "securityRepetitionField"
            Layout.fillWidth: true
            visible: dialog.dialogState !== null && dialog.dialogState.repetitionLabel !== ""
            label: dialog.dialogState ? dialog.dialogState.repetitionLabel : "请再次输入验证码"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onTextChanged: if (dialog.dialogState) dialog.dialogState.repetition = text
            onAccepted: dialog.dialogState.submit()
        }
        Label {
            objectName: "securityError"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: dialog.dialogState ? dialog.dialogState.errorText : ""
            color: Theme.messageBarError
        }
        Button {
            objectName: "securityResetButton"
            Layout.alignment: Qt.AlignRight
            visible: dialog.dialogState !== null && dialog.dialogState.resetAvailable
            text: "重置验证码"
            flat: true
            enabled: !dialog.submitting
            Accessible.name: text
            onClicked: dialog.dialogState.chooseReset()
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "securityCancelButton"
            text: dialog.dialogState ? dialog.dialogState.cancelText : "取消"
            flat: true
            enabled: !dialog.submitting
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            id: securityConfirmButton
            FocusRing { target: securityConfirmButton.background }
            objectName: "securityConfirmButton"
            readonly property string label: dialog.dialogState ? dialog.dialogState.confirmText : "验证"
            text: dialog.submitting ? "" : label
            enabled: !dialog.submitting
            highlighted: true
            Accessible.name: label
            onClicked: dialog.dialogState.submit()

            ProgressRing {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: dialog.submitting
                visible: running
            }
        }
    }
}
