pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// A reply's live category list, as the message model's categoryList role
// describes it: the title row with "添加" and "编辑" (or "编辑" alone), the
// rows, or the empty state. A row's mark completes its item, its alarm icon
// hands its whole text to the reminder dialog.
Item {
    id: slot
    objectName: "categoryListSlot"

    property string category
    property string text
    property var list: ({})
    property bool isUser: false
    property color textColor: "black"
    property color reminderColor: Theme.brand
    property real maximumWidth: 280

    signal completeRequested(int id, string text)
    signal addRequested()
    signal editRequested()
    signal reminderRequested(string text)
    signal fullTextRequested(string text)
    signal textSelectionRequested(string text)

    readonly property bool framed: list.framed === true
    readonly property var rows: list.rows !== undefined ? list.rows : []
    readonly property color markColor: isUser ? Qt.rgba(1, 1, 1, 0.7) : "#616161"
    readonly property color addColor: "#43A047"
    readonly property color editColor: "#757575"

    implicitWidth: maximumWidth
    implicitHeight: column.implicitHeight

    component ListButton: AbstractButton {
        id: listButton
        property string iconName
        property color tint

        implicitHeight: 30
        implicitWidth: contentItem.implicitWidth + 8
        Accessible.role: Accessible.Button
        Accessible.name: text
        contentItem: Row {
            spacing: 2
            ChatIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: listButton.iconName
                size: 16
                color: listButton.tint
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: listButton.text
                font.pixelSize: 13
                color: listButton.tint
            }
        }
        background: Rectangle {
            radius: 6
            color: listButton.down ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
            FocusRing { control: listButton }
        }
    }

    // A bare text that is a button, not a tapped label: the keyboard
    // reaches it, and the accessibility bus names it a button.
    component TextButton: AbstractButton {
        id: textButton
        property color textColor

        focusPolicy: Qt.TabFocus
        padding: 0
        Accessible.role: Accessible.Button
        Accessible.name: text
        contentItem: Label {
            text: textButton.text
            font: textButton.font
            color: textButton.textColor
        }
        background: Rectangle {
            radius: 4
            color: textButton.down ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
            FocusRing { control: textButton }
        }
    }

    ColumnLayout {
        id: column
        width: slot.width
        spacing: 6

        // The title row, or "编辑" alone while no title is known.
        RowLayout {
            Layout.fillWidth: true
            visible: slot.framed
            spacing: 4

            Label {
                objectName: "categoryListTitle"
                Layout.fillWidth: true
                visible: slot.list.hasTitle === true
                text: slot.list.title !== undefined ? slot.list.title : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: slot.textColor
            }
            Item {
                Layout.fillWidth: true
                visible: slot.list.hasTitle !== true
            }
            ListButton {
                objectName: "categoryAddButton"
                visible: slot.list.offersAdd === true
                text: "添加"
                iconName: "add"
                tint: slot.addColor
                onClicked: slot.addRequested()
            }
            ListButton {
                objectName: "categoryEditButton"
                visible: slot.list.offersEdit === true
                text: "编辑"
                iconName: "edit"
                tint: slot.editColor
                onClicked: slot.editRequested()
            }
        }

        Repeater {
            model: slot.rows
            delegate: ColumnLayout {
                id: entry
                required property var modelData
                readonly property var row: modelData
                Layout.fillWidth: true
                spacing: 0

                RowLayout {
                    objectName: "categoryItemRow"
                    Layout.fillWidth: true
                    visible: entry.row.kind === "item"
                    spacing: 0

                    TextButton {
                        objectName: "categoryItemMark"
                        Layout.alignment: Qt.AlignTop
                        enabled: entry.row.hasId === true
                        text: "○ "
                        font.pixelSize: 16
                        textColor: slot.markColor
                        Accessible.name: "完成 " + entry.row.text
                        Accessible.ignored: !entry.row.hasId
                        onClicked: slot.completeRequested(entry.row.id, entry.row.text)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "categoryItemText"
                            Layout.fillWidth: true
                            text: entry.row.shownText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            font.bold: entry.row.prefix !== 0
                            color: entry.row.prefix === 1 ? "#E53935" : entry.row.prefix === 2 ? "#FB8C00" : slot.textColor
                            Accessible.role: Accessible.StaticText
                            Accessible.name: entry.row.text
                            TapHandler {
                                onTapped: if (entry.row.offersFullText) slot.fullTextRequested(entry.row.text)
                                onLongPressed: slot.textSelectionRequested(entry.row.text)
                            }
                        }
                        TextButton {
                            objectName: "categoryFullTextLink"
                            visible: entry.row.offersFullText === true
                            text: "查看完整内容"
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            textColor: "#1E88E5"
                            onClicked: slot.fullTextRequested(entry.row.text)
                        }
                    }
                    Item { implicitWidth: 8 }
                    ToolButton {
                        FocusRing { round: true }
                        objectName: "categoryItemAlarm"
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 28
                        implicitHeight: 24
                        padding: 0
                        Accessible.name: "设置提醒"
                        contentItem: ChatIcon {
                            name: "alarm"
                            size: 18
                            color: slot.reminderColor
                        }
                        onClicked: slot.reminderRequested(entry.row.text)
                    }
                }

                Label {
                    objectName: "categoryPlainRow"
                    Layout.fillWidth: true
                    visible: entry.row.kind === "plain"
                    text: entry.row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: slot.textColor
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: slot.fullTextRequested(slot.text)
                    TapHandler { onTapped: slot.fullTextRequested(slot.text) }
                }
            }
        }

        // The empty state: inside the frame as its only row, or alone with "添加".
        RowLayout {
            Layout.fillWidth: true
            visible: slot.list.hasEmptyText === true
            spacing: 4

            Label {
                objectName: "categoryEmptyText"
                Layout.fillWidth: true
                text: slot.list.emptyText !== undefined ? slot.list.emptyText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: slot.textColor
            }
            ListButton {
                objectName: "categoryEmptyAddButton"
                visible: !slot.framed && slot.list.offersAdd === true
                text: "添加"
                iconName: "add"
                tint: slot.addColor
                onClicked: slot.addRequested()
            }
        }
    }
}
