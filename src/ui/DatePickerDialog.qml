pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// A calendar date picker: the month with its days, of which only those from
// the first to the last day can be picked. Arrows move by a day or a week,
// Page Up and Page Down by a month, Enter or Space picks, "确定" gives the
// picked day; "取消", Escape or a click outside give nothing.
Dialog {
    id: dialog
    objectName: "datePickerDialog"

    property DatePickerState picker: null

    readonly property int cellSize: 40

    modal: true
    anchors.centerIn: parent
    padding: 16
    topPadding: 8
    focus: true

    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: Theme.cardRadius / 2
    }

    Connections {
        target: dialog.picker
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (picker) picker.dismiss()
    onOpened: grid.forceActiveFocus()

    header: ColumnLayout {
        spacing: 2

        Label {
            Layout.leftMargin: 24
            Layout.topMargin: 16
            text: "选择日期"
            font.pixelSize: 13
            color: dialog.Material.hintTextColor
        }
        Label {
            objectName: "datePickerSelection"
            Layout.leftMargin: 24
            text: dialog.picker ? dialog.picker.selectedText : ""
            textFormat: Text.PlainText
            font.pixelSize: 26
            font.weight: Font.Medium
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        RowLayout {
            Layout.fillWidth: true

            Label {
                objectName: "datePickerMonth"
                Layout.fillWidth: true
                leftPadding: 8
                text: dialog.picker ? dialog.picker.monthTitle : ""
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Medium
            }
            ToolButton {
                FocusRing { round: true }
                objectName: "previousMonthButton"
                enabled: dialog.picker !== null && dialog.picker.canShowPreviousMonth
                focusPolicy: Qt.NoFocus
                Accessible.name: "上个月"
                contentItem: MaterialIcon { name: "chevron_left"; color: dialog.Material.foreground; opacity: parent.enabled ? 1 : 0.3 }
                onClicked: dialog.picker.showPreviousMonth()
            }
            ToolButton {
                FocusRing { round: true }
                objectName: "nextMonthButton"
                enabled: dialog.picker !== null && dialog.picker.canShowNextMonth
                focusPolicy: Qt.NoFocus
                Accessible.name: "下个月"
                contentItem: MaterialIcon { name: "chevron_right"; color: dialog.Material.foreground; opacity: parent.enabled ? 1 : 0.3 }
                onClicked: dialog.picker.showNextMonth()
            }
        }

        Row {
            Repeater {
                model: dialog.picker ? dialog.picker.weekdayNames : []
                delegate: Label {
                    required property string modelData
                    width: dialog.cellSize
                    height: 24
                    text: modelData
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 12
                    color: dialog.Material.hintTextColor
                }
            }
        }

        Grid {
            id: grid
            objectName: "datePickerDays"
            columns: 7
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Table
            Accessible.name: dialog.picker ? dialog.picker.monthTitle : ""
            Accessible.description: dialog.picker ? dialog.picker.focusedName : ""

            Keys.onPressed: (event) => {
                if (!dialog.picker)
                    return
                switch (event.key) {
                case Qt.Key_Left: dialog.picker.moveFocus(-1); break
                case Qt.Key_Right: dialog.picker.moveFocus(1); break
                case Qt.Key_Up: dialog.picker.moveFocus(-7); break
                case Qt.Key_Down: dialog.picker.moveFocus(7); break
                case Qt.Key_PageUp: dialog.picker.moveFocusByMonths(-1); break
                case Qt.Key_PageDown: dialog.picker.moveFocusByMonths(1); break
                case Qt.Key_Return:
                case Qt.Key_Enter:
                case Qt.Key_Space: dialog.picker.pickFocused(); break
                default: return
                }
                event.accepted = true
            }

            Repeater {
                model: dialog.picker ? dialog.picker.days : null
                delegate: AbstractButton {
                    id: cell
                    required property int index
                    required property int day
                    required property bool inMonth
                    required property bool selectable
                    required property bool selected
                    required property bool focused
                    required property bool today
                    required property string accessibleName

                    width: dialog.cellSize
                    height: dialog.cellSize
                    enabled: selectable
                    focusPolicy: Qt.NoFocus
                    checkable: false
                    Accessible.role: Accessible.Button
                    Accessible.name: inMonth ? accessibleName : ""
                    Accessible.ignored: !inMonth
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onClicked: dialog.picker.pick(index)

                    background: Rectangle {
                        anchors.centerIn: parent
                        width: dialog.cellSize - 4
                        height: width
                        radius: width / 2
                        visible: cell.inMonth
                        color: cell.selected ? Theme.brand : "transparent"
                        border.width: cell.today && !cell.selected ? 1 : (cell.focused && grid.activeFocus ? 2 : 0)
                        border.color: cell.focused && grid.activeFocus ? dialog.Material.accent : Theme.brand
                    }
                    contentItem: Label {
                        visible: cell.inMonth
                        text: cell.day
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 14
                        color: cell.selected ? "white" : (cell.today ? Theme.brand : dialog.Material.foreground)
                        opacity: cell.selectable ? 1 : 0.35
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "datePickerCancel"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
        Button {
            objectName: "datePickerConfirm"
            text: "确定"
            flat: true
            enabled: dialog.picker !== null && dialog.picker.hasSelection
            Accessible.name: text
            onClicked: dialog.picker.confirm()
        }
    }
}
