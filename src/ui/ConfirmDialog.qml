import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A two-button question over the window: "取消" and the confirming button
// (red for a destructive one). Escape or a click outside is a no.
Dialog {
    id: dialog
    objectName: "confirmDialog"

    property ConfirmDialogState question: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 360, 400)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: dialog.question
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (question) question.dismiss()

    header: Label {
        text: dialog.question ? dialog.question.title : ""
        textFormat: Text.PlainText
        font.pixelSize: 20
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 0
    }

    contentItem: Label {
        objectName: "confirmMessage"
        text: dialog.question ? dialog.question.message : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "confirmCancelButton"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            objectName: "confirmButton"
            text: dialog.question ? dialog.question.confirmText : ""
            flat: true
            Material.foreground: dialog.question && dialog.question.destructive ? Theme.danger : Material.accent
            Accessible.name: text
            onClicked: if (dialog.question) dialog.question.confirm()
        }
    }
}
