pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "创建提醒" for an item of the edit sheet: its content, the day and the
// time (each opens its picker), the repeat type, "取消" and "保存".
Dialog {
    id: dialog
    objectName: "itemReminderDialog"

    property ItemReminderDialogState dialogState: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    padding: 20
    topPadding: 8
    // While its call runs only its answer closes it.
    closePolicy: dialogState !== null && dialogState.busy ? Popup.NoAutoClose
                                                          : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: "创建提醒"

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
        function onContentReplaced() { field.text = dialog.dialogState.content }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: {
        field.text = dialogState ? dialogState.content : ""
        field.cursorPosition = field.length
        field.forceActiveFocus()
    }

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 8

        ScrollView {
            Layout.fillWidth: true
            // Up to three lines, then it scrolls.
            Layout.preferredHeight: Math.min(field.implicitHeight, 3 * field.font.pixelSize * 1.5 + 24)

            TextArea {
                id: field
                objectName: "itemReminderContent"
                placeholderText: "请输入提醒内容（最多5000字）"
                Accessible.name: placeholderText
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                persistentSelection: true
                onTextChanged: if (dialog.dialogState && limiter.fits(text)) dialog.dialogState.content = text

                TextLimiter { id: limiter; limit: 5000 }
                SelectionMenu {}
            }
        }

        DayTimeRows {
            choice: dialog.dialogState ? dialog.dialogState.moment : null
            dateName: "itemReminderDate"
            timeName: "itemReminderTime"
        }

        Label {
            text: "循环类型"
            font.bold: true
            font.pixelSize: 16
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: dialog.dialogState ? dialog.dialogState.repeatLabels : []
                delegate: Button {
                    required property int index
                    required property string modelData
                    readonly property string repeatValue: dialog.dialogState ? dialog.dialogState.repeatValues[index] : ""
                    readonly property bool chosen: dialog.dialogState !== null
                                                   && dialog.dialogState.repeatType === repeatValue
                    text: modelData
                    flat: !chosen
                    highlighted: chosen
                    Accessible.name: text
                    Accessible.checkable: true
                    Accessible.checked: chosen
                    // Choosing the chosen one again changes nothing.
                    onClicked: dialog.dialogState.repeatType = repeatValue
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "itemReminderCancel"
            text: "取消"
            flat: true
            enabled: dialog.dialogState !== null && !dialog.dialogState.busy
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            objectName: "itemReminderSave"
            text: "保存"
            flat: true
            enabled: dialog.dialogState !== null && !dialog.dialogState.busy
            Accessible.name: text
            onClicked: dialog.dialogState.save()
        }
    }
}
