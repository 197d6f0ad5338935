import QtQuick
import QtQuick.Controls
import Marlow

// A message's picture over the whole window, zoomable; its download button
// closes the view and asks for the file.
ZoomableImageDialog {
    id: imageDialog
    objectName: "chatImageDialog"

    property ChatImageDialogState dialog: null

    source: dialog ? dialog.source : ""
    accessibleName: dialog ? dialog.fileName : "图片"

    Connections {
        target: imageDialog.dialog
        function onCloseRequested() { imageDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    ToolButton {
        FocusRing { round: true; border.color: "white" }
        objectName: "imageDownloadButton"
        text: "下载"
        Accessible.name: text
        contentItem: MaterialIcon { name: "download"; color: "white" }
        onClicked: if (imageDialog.dialog) imageDialog.dialog.download()
    }
}
