import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The progress of one transfer (an upload, a download, a copy being saved):
// modal, and closed only by the run it belongs to, or by "取消" where the
// transfer can stop.
Dialog {
    id: progressDialog
    objectName: "transferProgressDialog"

    property TransferProgressState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, (parent ? parent.width : 360) - 48)
    modal: true
    closePolicy: Popup.NoAutoClose
    title: dialog ? dialog.title : ""

    Connections {
        target: progressDialog.dialog
        function onCloseRequested() { progressDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        Label {
            objectName: "transferStatus"
            Layout.fillWidth: true
            visible: progressDialog.dialog !== null && progressDialog.dialog.showsStatus
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: progressDialog.dialog ? progressDialog.dialog.status : ""
        }
        ProgressBar {
            objectName: "transferBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: progressDialog.dialog ? progressDialog.dialog.fraction : 0
            Accessible.name: "传输进度"
        }
        Label {
            objectName: "transferPercent"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: progressDialog.dialog ? progressDialog.dialog.percentText : ""
            color: Theme.placeholderText
        }
        Button {
            objectName: "cancelTransferButton"
            visible: progressDialog.dialog !== null && progressDialog.dialog.cancellable
            Layout.alignment: Qt.AlignRight
            text: "取消"
            flat: true
            Accessible.name: text
            Material.foreground: Theme.danger
            onClicked: progressDialog.dialog.cancel()
        }
    }
}
