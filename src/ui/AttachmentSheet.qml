pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "拍照", "选择图片" and "选择文件" of a chat page's "添加" button.
BottomSheet {
    id: sheet
    objectName: "attachmentSheet"

    property AttachmentSheetState dialog: null

    dragAnywhere: true
    // White in every look, its words dark.
    color: "white"
    accessibleName: "添加附件"

    Connections {
        target: sheet.dialog
        function onCloseRequested() { sheet.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Repeater {
            model: sheet.dialog ? sheet.dialog.entries : []
            delegate: ItemDelegate {
                focusPolicy: Qt.TabFocus
                id: entry
                required property var modelData
                objectName: "attachmentEntry_" + entry.modelData.key
                Layout.fillWidth: true
                text: entry.modelData.label
                Accessible.name: text
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon {
                        name: entry.modelData.icon
                        color: Theme.nearBlack
                        size: 22
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.text
                        textFormat: Text.PlainText
                        color: Theme.nearBlack
                        font.pixelSize: 16
                    }
                }
                onClicked: if (sheet.dialog) sheet.dialog.choose(entry.modelData.key)
            }
        }
    }
}
