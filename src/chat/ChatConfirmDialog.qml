pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A question of the chat: its title, its text and "取消" beside the
// confirming button. Escape and a click outside count as "取消".
Dialog {
    id: dialog
    objectName: "chatConfirmDialog"

    property ConfirmDialogState question: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 24
    topPadding: 8

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.question
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (question) question.dismiss()

    header: Label {
        objectName: "confirmTitle"
        padding: 24
        bottomPadding: 0
        text: dialog.question ? dialog.question.title : ""
        textFormat: Text.PlainText
        font.pixelSize: 20
        font.bold: true
        wrapMode: Text.Wrap
        color: dialog.question && dialog.question.hasTitleColor ? dialog.question.titleColor
                                                               : dialog.Material.foreground
    }

    Label {
        objectName: "confirmText"
        width: dialog.availableWidth
        text: dialog.question ? dialog.question.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 15
    }

    footer: DialogButtonBox {
        Button {
            objectName: "confirmCancelButton"
            visible: dialog.question !== null && dialog.question.cancelText !== ""
            text: dialog.question ? dialog.question.cancelText : ""
            flat: true
            Accessible.name: text
            onClicked: dialog.question.choose(false)
        }
        Button {
            objectName: "confirmButton"
            text: dialog.question ? dialog.question.confirmText : ""
            flat: true
            Material.foreground: dialog.question && dialog.question.hasConfirmColor ? dialog.question.confirmColor
                                                                                   : dialog.Material.accent
            Accessible.name: text
            onClicked: dialog.question.choose(true)
        }
    }
}
