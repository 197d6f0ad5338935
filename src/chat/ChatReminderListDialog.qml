pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "全部提醒": one card per reminder not yet triggered; a tap edits it, the
// red icon deletes it after a question.
Dialog {
    id: dialog
    objectName: "chatReminderListDialog"

    property ChatReminderListState dialogState: null

    modal: true
    anchors.centerIn: parent
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 48)
    padding: 16
    title: "全部提醒"
    // While its call runs only its answer closes it.
    closePolicy: dialogState !== null && dialogState.busy ? Popup.NoAutoClose
                                                          : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (dialogState) dialogState.dismiss()

    // The view names items inside its content; nothing needs the assignment deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: dialog.dialogState && dialog.dialogState.empty ? emptyLabel.implicitHeight + 32
                                                                       : list.contentHeight
        Label {
            id: emptyLabel
            anchors.centerIn: parent
            visible: dialog.dialogState !== null && dialog.dialogState.empty
            text: "暂无未完成的提醒"
            color: Theme.placeholderText
        }
        ListView {
            id: list
            objectName: "chatReminderList"
            anchors.fill: parent
            visible: !emptyLabel.visible
            clip: true
            spacing: 8
            model: dialog.dialogState ? dialog.dialogState.reminders : null
            // No current row: the list would keep one made and move an unseen
            // marker after it as the rows above are measured, drawing every frame.
            currentIndex: -1
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                focusPolicy: Qt.TabFocus
                id: card
                required property int index
                required property string title
                required property string subtitle
                width: list.width
                Accessible.name: title + " " + subtitle
                enabled: dialog.dialogState !== null && !dialog.dialogState.deleting
                onClicked: dialog.dialogState.edit(index)
                background: Rectangle {
                    radius: 8
                    color: card.down ? Qt.darker(dialog.Material.dialogColor, 1.1) : dialog.Material.dialogColor
                    border.color: Theme.divider
                    FocusRing { control: card }
                }
                contentItem: RowLayout {
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: card.title
                            textFormat: Text.PlainText
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            font.pixelSize: 15
                        }
                        Label {
                            Layout.fillWidth: true
                            text: card.subtitle
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.placeholderText
                        }
                    }
                    ToolButton {
                        FocusRing { round: true }
                        objectName: "chatReminderDelete"
                        Accessible.name: "删除"
                        contentItem: ChatIcon {
                            name: "delete"
                            size: 22
                            color: Theme.danger
                        }
                        onClicked: dialog.dialogState.remove(card.index)
                    }
                }
            }
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            Layout.rightMargin: 12
            objectName: "chatReminderListClose"
            text: "关闭"
            flat: true
            enabled: dialog.dialogState !== null && !dialog.dialogState.busy
            Accessible.name: text
            onClicked: dialog.close()
        }
    }
}
