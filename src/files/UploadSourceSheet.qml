pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// Where an upload's files come from: the picture library, the camera, or
// any files; "取消" closes.
BottomSheet {
    id: sheet
    objectName: "uploadSourceSheet"

    property UploadSourceSheetState dialog: null

    dragAnywhere: true
    accessibleName: "上传文件"

    Connections {
        target: sheet.dialog
        function onCloseRequested() { sheet.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Repeater {
            model: [
                { key: "library", label: "从相册选择照片", icon: "photo_library" },
                { key: "camera", label: "拍照", icon: "camera_alt" },
                { key: "files", label: "选择文件", icon: "insert_drive_file" },
                { key: "cancel", label: "取消", icon: "cancel" }
            ]
            delegate: ItemDelegate {
                focusPolicy: Qt.TabFocus
                id: entry
                required property var modelData
                objectName: "uploadSource_" + entry.modelData.key
                Layout.fillWidth: true
                text: entry.modelData.label
                Accessible.name: text
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon {
                        name: entry.modelData.icon
                        color: sheet.textColor
                        size: 22
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.text
                        textFormat: Text.PlainText
                        color: sheet.textColor
                        font.pixelSize: 16
                    }
                }
                onClicked: {
                    if (!sheet.dialog)
                        return
                    if (entry.modelData.key === "library")
                        sheet.dialog.chooseLibrary()
                    else if (entry.modelData.key === "camera")
                        sheet.dialog.chooseCamera()
                    else if (entry.modelData.key === "files")
                        sheet.dialog.chooseFiles()
                    else
                        sheet.close()
                }
            }
        }
    }
}
