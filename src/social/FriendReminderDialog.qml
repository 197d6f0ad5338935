import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "给 … 设置提醒": the text, the day and the time (each opens its picker),
// "取消" and "创建". While the reminder is being made nothing closes it.
Dialog {
    id: dialog
    objectName: "friendReminderDialog"

    property FriendReminderDialogState dialogState: null
    readonly property bool submitting: dialogState !== null && dialogState.busy

    modal: true
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    padding: 20
    topPadding: 8
    // The title holds the friend's name.
    title: dialogState ? dialogState.title : ""
    header: DialogTitle { text: dialog.title }
    closePolicy: submitting ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
        function onContentReplaced() { contentField.text = dialog.dialogState.content }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: contentField.forceActiveFocus()

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 8

        Label {
            text: "提醒内容"
            font.pixelSize: 13
            color: Theme.placeholderText
        }
        // Three lines high, then it scrolls.
        ScrollingTextArea {
            Layout.fillWidth: true
            field: contentField
            minimumLines: 3

            TextArea {
                id: contentField
                objectName: "friendReminderContent"
                placeholderText: "例如：记得明天开会"
                Accessible.name: "提醒内容"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                persistentSelection: true
                onTextChanged: if (dialog.dialogState && limiter.fits(text)) dialog.dialogState.content = text

                TextLimiter { id: limiter; limit: 200 }
                SelectionMenu {}
            }
        }
        Label {
            Layout.alignment: Qt.AlignRight
            text: dialog.dialogState ? dialog.dialogState.counterText : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.placeholderText
        }

        DayTimeRows {
            choice: dialog.dialogState ? dialog.dialogState.moment : null
            dateName: "friendReminderDate"
            timeName: "friendReminderTime"
            timeIcon: "alarm"
        }
    }

    footer: RowLayout {
        spacing: 4
        Item { Layout.fillWidth: true }
        Button {
            objectName: "friendReminderCancel"
            text: "取消"
            flat: true
            enabled: !dialog.submitting
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            Layout.rightMargin: 12
            objectName: "friendReminderCreate"
            text: dialog.submitting ? "" : "创建"
            flat: true
            enabled: !dialog.submitting
            Accessible.name: "创建"
            onClicked: dialog.dialogState.create()

            ProgressRing {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: dialog.submitting
                running: visible
            }
        }
    }
}
