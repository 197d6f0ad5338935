import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A two-button question over the window: "取消" and the confirming button
// (red for what cannot be undone). A click outside or Escape cancels.
Dialog {
    id: confirmDialog
    objectName: "confirmDialog"

    property ConfirmDialogState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, (parent ? parent.width : 360) - 48)
    modal: true
    title: dialog ? dialog.title : ""
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: confirmDialog.dialog
        function onCloseRequested() { confirmDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    Label {
        objectName: "confirmMessage"
        width: parent ? parent.width : implicitWidth
        text: confirmDialog.dialog ? confirmDialog.dialog.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "confirmCancelButton"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: confirmDialog.close()
        }
        Button {
            objectName: "confirmButton"
            text: confirmDialog.dialog ? confirmDialog.dialog.confirmText : ""
            readonly property bool red: confirmDialog.dialog !== null && confirmDialog.dialog.destructive
            flat: !(confirmDialog.dialog && confirmDialog.dialog.filled)
            highlighted: !flat
            Material.accent: red ? Theme.badge : confirmDialog.Material.accent
            Material.foreground: red && flat ? Theme.badge : confirmDialog.Material.foreground
            Accessible.name: text !== "" ? text : "确认"
            onClicked: if (confirmDialog.dialog) confirmDialog.dialog.confirm()
        }
    }
}
