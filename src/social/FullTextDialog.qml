import QtQuick
import QtQuick.Controls
import Marlow

// "文本操作": a message's whole text to select from, "复制" and "关闭".
Dialog {
    id: textDialog
    objectName: "fullTextDialog"

    property FullTextDialogState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 96)
    modal: true
    title: "文本操作"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: textDialog.dialog
        function onCloseRequested() { textDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    // As tall as the text; the dialog bounds it, and longer texts scroll.
    ScrollingTextArea {
        anchors.fill: parent
        field: fullText
        maximumLines: 0
        TextArea {
            id: fullText
            objectName: "fullText"
            text: textDialog.dialog ? textDialog.dialog.text : ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            // Read-only turns it off; Shift and the arrows select here too.
            selectByKeyboard: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: 14
            background: null
            Accessible.name: "消息全文"
            SelectionMenu {}
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "copyButton"
            text: "复制"
            flat: true
            Accessible.name: text
            onClicked: if (textDialog.dialog) textDialog.dialog.copy()
        }
        Button {
            objectName: "closeButton"
            text: "关闭"
            flat: true
            Accessible.name: text
            onClicked: textDialog.close()
        }
    }
}
