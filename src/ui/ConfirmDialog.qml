import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A two-button question over the window: "取消" and the confirming button
// (red for what cannot be undone, or a warning's own colour). A click outside
// or Escape cancels. A notice shows the confirming button alone. Space, or
// Enter through the window's DesktopKeys, presses the button that has the keys.
Dialog {
    id: confirmDialog
    objectName: "confirmDialog"

    property ConfirmDialogState dialog: null
    // Set by the dialog host: asked for by a keyboard user, whose keys show their ring.
    property bool askedByKeys: false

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
    // The keys start on the answer a slip of Enter may give: "取消" before
    // what cannot be undone, the confirming button otherwise.
    onOpened: (dialog && dialog.cancellable && dialog.destructive ? cancelButton : confirmButton)
              .forceActiveFocus(askedByKeys ? Qt.TabFocusReason : Qt.OtherFocusReason)

    header: Label {
        objectName: "confirmTitle"
        padding: 24
        bottomPadding: 0
        text: confirmDialog.title
        visible: text !== ""
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.bold: true
        wrapMode: Text.Wrap
        color: confirmDialog.dialog && confirmDialog.dialog.hasColour ? confirmDialog.dialog.colour
                                                                      : confirmDialog.Material.foreground
    }

    Label {
        objectName: "confirmMessage"
        width: parent ? parent.width : implicitWidth
        text: confirmDialog.dialog ? confirmDialog.dialog.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            id: cancelButton
            objectName: "confirmCancelButton"
            text: "取消"
            visible: !confirmDialog.dialog || confirmDialog.dialog.cancellable
            flat: true
            Accessible.name: text
            onClicked: confirmDialog.close()
        }
        Button {
            id: confirmButton
            objectName: "confirmButton"
            text: confirmDialog.dialog ? confirmDialog.dialog.confirmText : "确定"
            readonly property bool red: confirmDialog.dialog !== null && confirmDialog.dialog.destructive
            flat: !(confirmDialog.dialog && confirmDialog.dialog.filled)
            highlighted: !flat
            readonly property bool ownColour: confirmDialog.dialog !== null && confirmDialog.dialog.hasColour
            readonly property color tint: ownColour ? confirmDialog.dialog.colour
                                        : red ? Theme.badge : confirmDialog.Material.accent
            Material.accent: tint
            Material.foreground: flat && (red || ownColour) ? tint : confirmDialog.Material.foreground
            // On a fill the style writes in the theme's text colour, dark in
            // the light theme; the dark theme's is light.
            Material.theme: flat ? confirmDialog.Material.theme : Material.Dark
            Accessible.name: text
            onClicked: if (confirmDialog.dialog) confirmDialog.dialog.confirm()
        }
    }
}
