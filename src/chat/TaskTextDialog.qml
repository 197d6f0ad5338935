pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "编辑任务": the text of one item of the edit sheet, "取消" and "确定".
Dialog {
    id: dialog
    objectName: "taskTextDialog"

    property TaskTextDialogState dialogState: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    padding: 20
    topPadding: 8
    title: "编辑任务"

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
        function onTextReplaced() { taskField.text = dialog.dialogState.text }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: {
        taskField.text = dialogState ? dialogState.text : ""
        taskField.cursorPosition = taskField.length
        taskField.forceActiveFocus()
    }

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 4

        // Up to five lines, then it scrolls.
        ScrollingTextArea {
            Layout.fillWidth: true
            field: taskField
            maximumLines: 5

            TextArea {
                id: taskField
                objectName: "taskTextField"
                placeholderText: "请输入任务内容（最多5000字）"
                Accessible.name: placeholderText
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                persistentSelection: true
                onTextChanged: if (dialog.dialogState && limiter.fits(text)) dialog.dialogState.text = text

                TextLimiter { id: limiter; limit: 5000 }
                SelectionMenu {}
            }
        }

        Label {
            Layout.alignment: Qt.AlignRight
            text: dialog.dialogState ? dialog.dialogState.counterText : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.placeholderText
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "taskTextCancel"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            objectName: "taskTextConfirm"
            text: "确定"
            flat: true
            Accessible.name: text
            onClicked: dialog.dialogState.confirm()
        }
    }
}
