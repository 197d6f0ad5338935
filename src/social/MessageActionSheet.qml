pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// The sheet of one message after a long press: copy, the full text, report,
// block and "取消", as far as they apply to the message.
BottomSheet {
    id: sheet
    objectName: "messageActionSheet"

    property MessageSheetState dialog: null

    dragAnywhere: true
    accessibleName: "消息操作"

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
                objectName: "sheetEntry_" + entry.modelData.key
                Layout.fillWidth: true
                text: entry.modelData.label
                Accessible.name: text
                readonly property color toneColor: entry.modelData.tone === "danger" ? Theme.badge
                                                 : entry.modelData.tone === "warning" ? Theme.warning : sheet.textColor
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon {
                        visible: entry.modelData.icon !== ""
                        name: entry.modelData.icon
                        color: entry.toneColor
                        size: 22
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.text
                        textFormat: Text.PlainText
                        color: entry.modelData.icon === "" ? Theme.placeholderText : entry.toneColor
                        horizontalAlignment: entry.modelData.icon === "" ? Text.AlignHCenter : Text.AlignLeft
                        font.pixelSize: 16
                    }
                }
                onClicked: if (sheet.dialog) sheet.dialog.choose(entry.modelData.key)
            }
        }
    }
}
