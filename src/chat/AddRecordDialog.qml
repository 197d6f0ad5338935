pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// One new item of a category: "紧急" and "重要", the text (typed, or
// dictated with the microphone at the field's end), "取消" and "确定".
// Enter submits unless an input method is composing.
Dialog {
    id: dialog
    objectName: "addRecordDialog"

    property AddRecordDialogState dialogState: null

    readonly property color urgentColor: "#E53935"
    readonly property color importantColor: "#FB8C00"

    modal: true
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    padding: 20
    topPadding: 8
    // The title and the hint hold the category's name as the user typed it.
    title: dialogState ? dialogState.title : ""
    header: DialogTitle { text: dialog.title }

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.dialogState
        function onCloseRequested() { dialog.close() }
        function onTextReplaced() {
            recordField.text = dialog.dialogState.text
            recordField.cursorPosition = recordField.length
        }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: recordField.forceActiveFocus()

    component FlagHalf: AbstractButton {
        id: half
        property color tint
        property bool on
        signal flagSet(bool on)

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 40
        checkable: false
        Accessible.role: Accessible.CheckBox
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: on

        contentItem: RowLayout {
            spacing: 0
            CheckBox {
                checked: half.on
                focusPolicy: Qt.NoFocus
                Material.accent: half.tint
                Accessible.ignored: true
                Accessible.name: half.text
                onToggled: half.flagSet(checked)
            }
            Label {
                text: half.text
                color: half.tint
                font.pixelSize: 15
                font.bold: half.on
            }
            Item { Layout.fillWidth: true }
        }
    }

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            FlagHalf {
                objectName: "urgentFlag"
                text: "紧急"
                tint: dialog.urgentColor
                on: dialog.dialogState !== null && dialog.dialogState.urgent
                onClicked: dialog.dialogState.toggleUrgent()
                onFlagSet: (on) => dialog.dialogState.urgent = on
            }
            FlagHalf {
                objectName: "importantFlag"
                text: "重要"
                tint: dialog.importantColor
                on: dialog.dialogState !== null && dialog.dialogState.important
                onClicked: dialog.dialogState.toggleImportant()
                onFlagSet: (on) => dialog.dialogState.important = on
            }
        }

        // Up to five lines, then it scrolls.
        ScrollingTextArea {
            id: scroller
            Layout.fillWidth: true
            field: recordField
            maximumLines: 5

            TextArea {
                id: recordField
                objectName: "addRecordField"
                placeholderText: dialog.dialogState ? Theme.placeholderAsTyped(dialog.dialogState.hint) : ""
                Accessible.name: dialog.dialogState && dialog.dialogState.hint !== "" ? dialog.dialogState.hint : "内容"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                persistentSelection: true
                rightPadding: micButton.width + 4
                onTextChanged: if (dialog.dialogState && limiter.fits(text)) dialog.dialogState.text = text

                Keys.onPressed: (event) => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && !recordField.inputMethodComposing && recordField.preeditText === "") {
                        event.accepted = true
                        dialog.dialogState.submit()
                    }
                }

                TextLimiter { id: limiter; limit: 5000 }
                SelectionMenu {}

                ToolButton {
                    id: micButton
                    FocusRing { round: true }
                    objectName: "addRecordMicButton"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    width: 36
                    height: 36
                    readonly property bool listening: dialog.dialogState !== null && dialog.dialogState.listening
                    Accessible.name: dialog.dialogState ? dialog.dialogState.microphoneText : "开始录音"
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    contentItem: ChatIcon {
                        name: micButton.listening ? "mic" : "mic_none"
                        color: micButton.listening ? dialog.urgentColor : Theme.placeholderText
                        size: 22
                    }
                    onClicked: dialog.dialogState.toggleSpeechRecognition()
                }
            }
        }

        Label {
            objectName: "addRecordCounter"
            Layout.alignment: Qt.AlignRight
            text: dialog.dialogState ? dialog.dialogState.counterText : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.placeholderText
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "addRecordCancel"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            objectName: "addRecordConfirm"
            text: "确定"
            flat: true
            Accessible.name: text
            onClicked: dialog.dialogState.submit()
        }
    }
}
