import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "选择头像": the camera or the library.
Dialog {
    id: sourceDialog
    objectName: "avatarSourceDialog"

    property AvatarSourceDialogState dialog: null
    // Set by the dialog host: asked for by a keyboard user, whose keys show their ring.
    property bool askedByKeys: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, (parent ? parent.width : 320) - 48)
    modal: true
    title: "选择头像"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: sourceDialog.dialog
        function onCloseRequested() { sourceDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    // The keys start on the first choice: Return or Space takes it at once.
    onOpened: cameraChoice.forceActiveFocus(askedByKeys ? Qt.TabFocusReason : Qt.OtherFocusReason)

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        SettingsRow {
            id: cameraChoice
            Layout.fillWidth: true
            objectName: "cameraChoice"
            text: "拍照"
            iconName: "camera_alt"
            endIcon: ""
            onClicked: if (sourceDialog.dialog) sourceDialog.dialog.chooseCamera()
        }
        SettingsRow {
            Layout.fillWidth: true
            objectName: "libraryChoice"
            text: "从相册选择"
            iconName: "photo_library"
            endIcon: ""
            onClicked: if (sourceDialog.dialog) sourceDialog.dialog.chooseLibrary()
        }
    }
}
