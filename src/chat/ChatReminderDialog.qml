pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "创建提醒" and "编辑提醒" of the chat: content, day, time, repeat type and,
// when creating, the friends to remind as well; "全部提醒", "取消", "保存".
Dialog {
    id: dialog
    objectName: "chatReminderDialog"

    property ChatReminderEditorState dialogState: null
    readonly property bool editing: dialogState !== null && dialogState.editing

    modal: true
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 48)
    padding: 20
    topPadding: 8
    title: dialogState ? dialogState.title : ""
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
        function onContentReplaced() { field.text = dialog.dialogState.content }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: {
        field.text = dialogState ? dialogState.content : ""
        field.cursorPosition = field.length
        field.forceActiveFocus()
    }

    // The view names items inside its content; nothing needs the assignment deferred.
    contentItem: Flickable { // qmllint disable deferred-property-id
        id: scroller
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 8

            ScrollView {
                Layout.fillWidth: true
                // Up to three lines, then it scrolls.
                Layout.preferredHeight: Math.min(field.implicitHeight, 3 * field.font.pixelSize * 1.5 + 24)

                TextArea {
                    id: field
                    objectName: "chatReminderContent"
                    placeholderText: "请输入提醒内容（最多5000字）"
                    Accessible.name: placeholderText
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    selectByMouse: true
                    persistentSelection: true
                    onTextChanged: if (dialog.dialogState && limiter.fits(text)) dialog.dialogState.content = text

                    TextLimiter { id: limiter; limit: 5000 }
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
                dateName: "chatReminderDate"
                timeName: "chatReminderTime"
            }

            Label {
                text: "循环类型"
                font.bold: true
                font.pixelSize: 16
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8

                Repeater {
                    model: dialog.dialogState ? dialog.dialogState.repeatLabels : []
                    delegate: Button {
                        id: repeatChip
                        required property int index
                        required property string modelData
                        readonly property string repeatValue: dialog.dialogState ? dialog.dialogState.repeatValues[index] : ""
                        readonly property bool chosen: dialog.dialogState !== null
                                                       && dialog.dialogState.repeatType === repeatValue
                        text: modelData
                        flat: !chosen
                        highlighted: chosen
                        Accessible.name: text
                        Accessible.checkable: true
                        Accessible.checked: chosen
                        objectName: "chatReminderRepeatChip"
                        // Choosing the chosen one again changes nothing.
                        onClicked: dialog.dialogState.repeatType = repeatValue
                        // The style shows a filled chip's focus not at all, a flat one's as a faint grey.
                        FocusRing { target: repeatChip.background }
                    }
                }
            }

            CheckBox {
                objectName: "chatReminderNotifyFriends"
                visible: !dialog.editing
                text: "👥 同时提醒好友"
                Accessible.name: text
                checked: dialog.dialogState !== null && dialog.dialogState.notifyFriends
                // The state decides: a first tick loads the friends before it holds.
                onClicked: {
                    const wanted = checked
                    checked = Qt.binding(() => dialog.dialogState !== null && dialog.dialogState.notifyFriends)
                    dialog.dialogState.setNotifyFriends(wanted)
                }
            }

            Rectangle {
                objectName: "chatReminderFriendPanel"
                visible: !dialog.editing && dialog.dialogState !== null && dialog.dialogState.notifyFriends
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: panel.implicitHeight + 16
                radius: 8
                color: dialog.Material.theme === Material.Dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.04)
                border.color: Theme.divider

                ColumnLayout {
                    id: panel
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 4

                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: "选择要提醒的好友"
                            font.bold: true
                            font.pixelSize: 14
                        }
                        Button {
                            objectName: "chatReminderChooseAll"
                            visible: dialog.dialogState !== null && dialog.dialogState.hasFriends
                            flat: true
                            text: dialog.dialogState ? dialog.dialogState.chooseAllText : "全选"
                            Accessible.name: text
                            onClicked: dialog.dialogState.toggleAll()
                        }
                    }

                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        visible: dialog.dialogState !== null && dialog.dialogState.friendsLoading
                        running: visible
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: dialog.dialogState !== null && !dialog.dialogState.friendsLoading
                                 && dialog.dialogState.friendError !== ""
                        Label {
                            Layout.fillWidth: true
                            text: dialog.dialogState ? dialog.dialogState.friendError : ""
                            textFormat: Text.PlainText
                            color: Theme.danger
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                        Button {
                            Layout.alignment: Qt.AlignHCenter
                            objectName: "chatReminderRetryFriends"
                            flat: true
                            text: "重试"
                            Accessible.name: text
                            onClicked: dialog.dialogState.retryFriends()
                        }
                    }

                    ListView {
                        id: friendList
                        objectName: "chatReminderFriends"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(contentHeight, 200)
                        visible: dialog.dialogState !== null && !dialog.dialogState.friendsLoading
                                 && dialog.dialogState.friendError === "" && dialog.dialogState.hasFriends
                        clip: true
                        model: dialog.dialogState ? dialog.dialogState.friends : null
                        ScrollBar.vertical: ScrollBar {}
                        // Box in front, then the name.
                        delegate: CheckBox {
                            id: friendBox
                            required property var friendId
                            required property string name
                            required property bool chosen
                            width: friendList.width
                            height: 40
                            text: name
                            Accessible.name: name
                            checked: chosen
                            onClicked: dialog.dialogState.setFriendChosen(friendId, checked)
                            // The server's name as plain text.
                            contentItem: Label {
                                leftPadding: friendBox.indicator.width + friendBox.spacing
                                text: friendBox.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }

                    Label {
                        visible: dialog.dialogState !== null && !dialog.dialogState.friendsLoading
                                 && dialog.dialogState.friendError === "" && !dialog.dialogState.hasFriends
                        text: "暂无好友"
                        color: Theme.placeholderText
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 4
        Button {
            Layout.leftMargin: 12
            objectName: "chatReminderShowAll"
            visible: !dialog.editing
            text: "全部提醒"
            flat: true
            Accessible.name: text
            onClicked: dialog.dialogState.showAll()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "chatReminderCancel"
            text: "取消"
            flat: true
            enabled: dialog.dialogState !== null && !dialog.dialogState.busy
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            Layout.rightMargin: 12
            objectName: "chatReminderSave"
            text: "保存"
            flat: true
            enabled: dialog.dialogState !== null && !dialog.dialogState.saving
            Accessible.name: text
            onClicked: dialog.dialogState.save()
        }
    }
}
