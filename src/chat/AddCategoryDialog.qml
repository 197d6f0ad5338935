pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "新增类别": one name of at most ten characters with its counter.
Dialog {
    id: dialog
    objectName: "addCategoryDialog"

    property AddCategoryDialogState dialogState: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    padding: 20
    topPadding: 8
    // While its call runs only its answer closes it.
    closePolicy: dialogState !== null && dialogState.busy ? Popup.NoAutoClose
                                                          : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: "新增类别"

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
        function onNameReplaced() { field.text = dialog.dialogState.name }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: field.forceActiveFocus()

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 4

        TextField {
            id: field
            objectName: "categoryNameField"
            Layout.fillWidth: true
            placeholderText: "请输入类别名称（最多10个字符）"
            Accessible.name: placeholderText
            selectByMouse: true
            onTextChanged: if (dialog.dialogState && limiter.fits(text)) dialog.dialogState.name = text
            onAccepted: dialog.dialogState.confirm()

            TextLimiter { id: limiter; limit: 10 }
            SelectionMenu {}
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
            text: "取消"
            flat: true
            enabled: dialog.dialogState !== null && !dialog.dialogState.busy
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            objectName: "addCategoryConfirm"
            text: "确定"
            flat: true
            enabled: dialog.dialogState !== null && !dialog.dialogState.busy
            Accessible.name: text
            onClicked: dialog.dialogState.confirm()
        }
    }
}
