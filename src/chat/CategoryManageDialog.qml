pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "自定义类别管理": adding a category, hiding buttons, deleting a category.
Dialog {
    id: dialog
    objectName: "categoryManageDialog"

    property CategoryManageDialogState dialogState: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    padding: 8
    title: "自定义类别管理"

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (dialogState) dialogState.dismiss()

    component ActionRow: ItemDelegate {
        focusPolicy: Qt.TabFocus
        id: action
        property string iconName
        property color tint
        property string subtitle
        property string result

        Layout.fillWidth: true
        Accessible.name: text
        Accessible.description: subtitle
        onClicked: dialog.dialogState.choose(result)
        contentItem: RowLayout {
            spacing: 16
            ChatIcon {
                name: action.iconName
                color: action.tint
                size: 24
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: action.text
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                }
                Label {
                    Layout.fillWidth: true
                    visible: action.subtitle !== ""
                    text: action.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.placeholderText
                }
            }
        }
    }

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 0

        ActionRow {
            objectName: "manageAddRow"
            text: "新增类别"
            subtitle: "创建完全自定义的类别"
            iconName: "add"
            tint: "#1E88E5"
            result: "add"
        }
        ActionRow {
            objectName: "manageHideRow"
            text: "隐藏按键"
            subtitle: "选择要隐藏的快捷按键"
            iconName: "visibility_off"
            tint: "#8E24AA"
            result: "hide"
        }
        ActionRow {
            objectName: "manageDeleteRow"
            text: "删除类别"
            iconName: "delete"
            tint: "#E53935"
            result: "delete"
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
