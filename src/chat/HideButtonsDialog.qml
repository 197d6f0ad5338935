pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "隐藏按键": a box per button; ticked ones are hidden. A box shows the
// server's word: it changes once the call for it has returned.
Dialog {
    id: dialog
    objectName: "hideButtonsDialog"

    property HideButtonsDialogState dialogState: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    padding: 16
    topPadding: 8
    title: "隐藏按键"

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
                Layout.fillWidth: true
                text: "选择要隐藏的快捷按键（打勾的按键将被隐藏）"
                wrapMode: Text.Wrap
                color: Theme.placeholderText
                font.pixelSize: 13
                bottomPadding: 4
            }
            Repeater {
                model: dialog.dialogState ? dialog.dialogState.names : []
                delegate: CheckBox {
                    id: box
                    required property int index
                    required property string modelData
                    readonly property bool hidden: dialog.dialogState !== null
                                                   && dialog.dialogState.hiddenFlags[index] === true
                    objectName: "hideButtonBox"
                    Layout.fillWidth: true
                    text: modelData
                    checked: hidden
                    Accessible.name: text
                    contentItem: Label {
                        leftPadding: box.indicator.width + box.spacing
                        text: box.text
                        textFormat: Text.PlainText
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    onToggled: {
                        dialog.dialogState.setHidden(modelData, checked)
                        // Back to what is known until the server answers.
                        checked = Qt.binding(() => box.hidden)
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "hideButtonsDone"
            text: "完成"
            flat: true
            Accessible.name: text
            onClicked: dialog.dialogState.done()
        }
    }
}
