import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "添加文件描述": one description for the whole batch; "跳过" or closing
// uploads without one.
Dialog {
    id: descriptionDialog
    objectName: "fileDescriptionDialog"

    property FileDescriptionDialogState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    focus: true
    title: "添加文件描述"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: descriptionDialog.dialog
        function onCloseRequested() { descriptionDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    onOpened: descriptionField.forceActiveFocus()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: "为便于日后查找，建议为选中的文件添加描述"
            wrapMode: Text.Wrap
            color: Theme.placeholderText
        }
        ScrollView {
            Layout.fillWidth: true
            // Three lines, then it scrolls.
            Layout.preferredHeight: Math.min(descriptionField.implicitHeight,
                                             descriptionField.font.pixelSize * 1.5 * 3 + descriptionField.topPadding
                                             + descriptionField.bottomPadding)
            TextArea {
                id: descriptionField
                objectName: "fileDescriptionField"
                placeholderText: "输入文件描述，便于日后查找"
                Accessible.name: placeholderText
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: descriptionDialog.dialog ? descriptionDialog.dialog.text : ""
                onTextChanged: if (descriptionDialog.dialog) descriptionDialog.dialog.text = text
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "skipDescriptionButton"
                text: "跳过"
                flat: true
                Accessible.name: text
                onClicked: if (descriptionDialog.dialog) descriptionDialog.dialog.skip()
            }
            Button {
                id: confirmDescriptionButton
                FocusRing { target: confirmDescriptionButton.background }
                objectName: "confirmDescriptionButton"
                text: "确认"
                highlighted: true
                Accessible.name: text
                onClicked: if (descriptionDialog.dialog) descriptionDialog.dialog.confirm()
            }
        }
    }
}
