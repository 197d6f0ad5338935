pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "删除类别": the user's custom categories, each with its delete button.
Dialog {
    id: dialog
    objectName: "deleteCategoryDialog"

    property DeleteCategoryDialogState dialogState: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    padding: 16
    topPadding: 8
    title: "删除类别"

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (dialogState) dialogState.dismiss()

    ScrollView {
        width: dialog.availableWidth
        implicitHeight: Math.min(column.implicitHeight, (dialog.parent ? dialog.parent.height : 600) - 240)
        clip: true

        ColumnLayout {
            id: column
            width: dialog.availableWidth
            spacing: 0

            Label {
                text: "自定义类别"
                color: "#43A047"
                font.bold: true
                bottomPadding: 4
            }
            Repeater {
                model: dialog.dialogState ? dialog.dialogState.names : []
                delegate: RowLayout {
                    id: entry
                    required property int index
                    required property string modelData
                    Layout.fillWidth: true

                    Label {
                        Layout.fillWidth: true
                        text: entry.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 15
                    }
                    ToolButton {
                        FocusRing { round: true }
                        objectName: "deleteCategoryButton"
                        Accessible.name: "删除 " + entry.modelData
                        contentItem: ChatIcon {
                            name: "delete"
                            color: "#E53935"
                            size: 22
                        }
                        onClicked: dialog.dialogState.choose(entry.index)
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
    }
}
