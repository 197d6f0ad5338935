pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// A category's edit sheet: the filter chips and "保存" above its items. A
// row moves by its handle (drag it, or Up and Down while it has the focus);
// its flags, text, status, reminder and deletion are at the row. It closes by
// "关闭", Escape or being dragged down, never by a click outside: unsaved
// changes would go with it. While a call of it runs it stays open.
BottomSheet {
    id: root
    objectName: "categoryEditSheet"

    property CategoryEditSheetState sheet: null

    readonly property color chipIdle: "#EEEEEE"
    readonly property color idleText: "#616161"
    readonly property color nearBlack: "#212121"
    readonly property color lineColor: "#EEEEEE"

    title: sheet ? sheet.category : ""
    openFraction: 0.8
    lowestFraction: 0.5
    highestFraction: 0.95
    closeOnOutsideClick: false
    busy: sheet !== null && sheet.busy
    color: "white"

    Connections {
        target: root.sheet
        function onCloseRequested() { root.close() }
    }
    onClosed: if (sheet) sheet.dismiss()

    component FilterChip: AbstractButton {
        id: chip
        property bool selected

        implicitHeight: 32
        implicitWidth: contentItem.implicitWidth + 24
        Accessible.role: Accessible.RadioButton
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: selected

        background: Rectangle {
            radius: 16
            color: chip.selected ? Theme.brand : root.chipIdle
            FocusRing { control: chip }
        }
        contentItem: Label {
            text: chip.text
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.bold: chip.selected
            color: chip.selected ? "white" : root.idleText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component FlagToggle: AbstractButton {
        id: flag
        property bool on
        property color tint
        property int wordSize

        implicitHeight: 22
        implicitWidth: contentItem.implicitWidth
        Accessible.role: Accessible.CheckBox
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: on

        contentItem: Row {
            spacing: 3
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                radius: 3
                border.width: 1.5
                border.color: flag.on ? flag.tint : "#BDBDBD"
                color: flag.on ? Qt.lighter(flag.tint, 1.85) : "transparent"
                ChatIcon {
                    anchors.centerIn: parent
                    visible: flag.on
                    name: "check"
                    size: 13
                    color: flag.tint
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: flag.text
                font.pixelSize: flag.wordSize
                font.bold: flag.on
                color: flag.on ? flag.tint : "#9E9E9E"
            }
        }
    }

    component SmallButton: AbstractButton {
        id: small
        property color fill
        property color ink

        implicitWidth: 52
        implicitHeight: 26
        Accessible.role: Accessible.Button
        Accessible.name: text
        background: Rectangle {
            radius: 6
            color: small.fill
            opacity: small.down ? 0.7 : 1
            FocusRing { control: small }
        }
        contentItem: Label {
            text: small.text
            font.pixelSize: 12
            font.weight: Font.Medium
            color: small.ink
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8

            FilterChip {
                objectName: "allChip"
                text: root.sheet ? root.sheet.allChipText : "全部"
                selected: root.sheet !== null && root.sheet.filter === "all"
                onClicked: root.sheet.filter = "all"
            }
            FilterChip {
                objectName: "pendingChip"
                text: root.sheet ? root.sheet.pendingChipText : "未完成"
                selected: root.sheet !== null && root.sheet.filter === "pending"
                onClicked: root.sheet.filter = "pending"
            }
            FilterChip {
                objectName: "completedChip"
                text: root.sheet ? root.sheet.completedChipText : "已完成"
                selected: root.sheet !== null && root.sheet.filter === "completed"
                onClicked: root.sheet.filter = "completed"
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: saveButton
                objectName: "sheetSaveButton"
                text: "保存"
                implicitHeight: 32
                implicitWidth: contentItem.implicitWidth + 24
                Accessible.role: Accessible.Button
                Accessible.name: text
                enabled: root.sheet !== null && !root.sheet.saving
                onClicked: root.sheet.save()
                background: Rectangle {
                    radius: 8
                    color: Theme.brand
                    opacity: !saveButton.enabled ? 0.5 : saveButton.down ? 0.8 : 1
                    FocusRing { control: saveButton }
                }
                contentItem: Row {
                    spacing: 4
                    ChatIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "save"
                        size: 16
                        color: "white"
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: saveButton.text
                        color: "white"
                        font.pixelSize: 14
                    }
                }
            }
        }

        MenuSeparator {
            Layout.fillWidth: true
            topPadding: 0
            bottomPadding: 0
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "sheetLoading"
                anchors.centerIn: parent
                running: root.sheet !== null && root.sheet.loading
                visible: running
            }

            Column {
                objectName: "sheetEmpty"
                anchors.centerIn: parent
                spacing: 8
                visible: root.sheet !== null && !root.sheet.loading && list.count === 0
                ChatIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "task_alt"
                    size: 64
                    color: Theme.placeholderIcon
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.sheet ? root.sheet.emptyText : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    color: Theme.placeholderText
                }
            }

            ListView {
                id: list
                objectName: "sheetItems"
                anchors.fill: parent
                clip: true
                visible: root.sheet !== null && !root.sheet.loading
                model: root.sheet ? root.sheet.items : null
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Accessible.role: Accessible.List
                Accessible.name: root.title
                moveDisplaced: Transition { NumberAnimation { properties: "y"; duration: 150 } }

                // A scope of its own: the list gives its focus to the current
                // row as rows move, and the row hands it on to its handle.
                delegate: FocusScope {
                    id: row
                    objectName: "sheetItemRow"

                    required property int index
                    required property int itemId
                    required property string text
                    required property bool done
                    required property bool urgent
                    required property bool important
                    required property string completedText
                    required property string createdText
                    required property string statusText

                    property real dragOffset: 0
                    readonly property bool dragged: handleDrag.active

                    width: ListView.view.width
                    height: content.implicitHeight + 16
                    z: dragged ? 2 : 0

                    // Where a row dragged this far lands, in the rows before the move.
                    function dropPosition() {
                        const centre = row.y + row.height / 2 + row.dragOffset
                        let target = list.indexAt(8, centre)
                        if (target < 0)
                            target = centre < 0 ? 0 : list.count - 1
                        return target > row.index ? target + 1 : target
                    }

                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: row.dragOffset
                        anchors.bottomMargin: -row.dragOffset
                        color: row.dragged ? "#F5F5F5" : "white"

                        RowLayout {
                            id: content
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 4
                            anchors.rightMargin: 12
                            spacing: 8

                            Item {
                                id: handle
                                objectName: "dragHandle"
                                Layout.alignment: Qt.AlignVCenter
                                implicitWidth: 28
                                implicitHeight: 40
                                activeFocusOnTab: true
                                Accessible.role: Accessible.Button
                                Accessible.name: "调整顺序"
                                Accessible.description: "方向键上下移动"
                                Accessible.onIncreaseAction: root.sheet.moveUp(row.index)
                                Accessible.onDecreaseAction: root.sheet.moveDown(row.index)
                                // The moved row stays the list's current one, its handle keeping the keys.
                                function moved() {
                                    list.currentIndex = row.index
                                    handle.forceActiveFocus(Qt.TabFocusReason)
                                }
                                Keys.onUpPressed: {
                                    root.sheet.moveUp(row.index)
                                    moved()
                                }
                                Keys.onDownPressed: {
                                    root.sheet.moveDown(row.index)
                                    moved()
                                }

                                ChatIcon {
                                    anchors.centerIn: parent
                                    name: "drag_indicator"
                                    size: 22
                                    color: handle.activeFocus ? Theme.brand : "#BDBDBD"
                                }
                                DragHandler {
                                    id: handleDrag
                                    target: null
                                    xAxis.enabled: false
                                    onActiveTranslationChanged: if (active) row.dragOffset = activeTranslation.y
                                    onActiveChanged: {
                                        if (active)
                                            return
                                        const to = row.dropPosition()
                                        row.dragOffset = 0
                                        root.sheet.moveItem(row.index, to)
                                    }
                                }
                            }

                            ColumnLayout {
                                spacing: 2
                                FlagToggle {
                                    text: "紧急"
                                    on: row.urgent
                                    tint: "#E53935"
                                    wordSize: 12
                                    onClicked: root.sheet.toggleUrgent(row.itemId)
                                }
                                FlagToggle {
                                    text: "重要"
                                    on: row.important
                                    tint: "#FB8C00"
                                    wordSize: 11
                                    onClicked: root.sheet.toggleImportant(row.itemId)
                                }
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                Label {
                                    objectName: "sheetItemText"
                                    Layout.fillWidth: true
                                    text: row.text
                                    textFormat: Text.PlainText
                                    font.pixelSize: 14
                                    font.strikeout: row.done
                                    color: row.done ? "#9E9E9E" : root.nearBlack
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 3
                                    elide: Text.ElideRight
                                    Accessible.role: Accessible.Button
                                    Accessible.name: text
                                    Accessible.description: "编辑"
                                    Accessible.onPressAction: root.sheet.editText(row.itemId)
                                    TapHandler { onTapped: root.sheet.editText(row.itemId) }
                                }
                                Label {
                                    visible: text !== ""
                                    text: row.completedText
                                    textFormat: Text.PlainText
                                    font.pixelSize: 11
                                    color: "#9E9E9E"
                                }
                                Label {
                                    visible: text !== ""
                                    text: row.createdText
                                    textFormat: Text.PlainText
                                    font.pixelSize: 11
                                    color: row.done ? "#BDBDBD" : "#9E9E9E"
                                }
                            }

                            ColumnLayout {
                                spacing: 4
                                SmallButton {
                                    objectName: "statusButton"
                                    text: row.statusText
                                    fill: row.done ? "#43A047" : root.chipIdle
                                    ink: row.done ? "white" : root.idleText
                                    onClicked: root.sheet.toggleStatus(row.itemId)
                                }
                                ToolButton {
                                    FocusRing { round: true }
                                    objectName: "itemReminderButton"
                                    Layout.alignment: Qt.AlignHCenter
                                    implicitWidth: 32
                                    implicitHeight: 28
                                    padding: 0
                                    Accessible.name: "设置提醒"
                                    contentItem: ChatIcon {
                                        name: "alarm"
                                        size: 18
                                        color: root.sheet ? root.sheet.reminderColor : Theme.brand
                                    }
                                    onClicked: root.sheet.createReminder(row.itemId)
                                }
                                SmallButton {
                                    objectName: "deleteButton"
                                    text: "删除"
                                    fill: "#FFEBEE"
                                    ink: "#E53935"
                                    onClicked: root.sheet.deleteItem(row.itemId)
                                }
                            }
                        }

                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: root.lineColor
                        }
                    }
                }
            }
        }
    }
}
