pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// A reminder dialog's date row and time row: an icon, the row's title and
// the chosen value under it, flush with the dialog's left edge; a tap opens
// the row's picker.
ColumnLayout {
    id: rows

    property DayTimeChoice choice: null
    // The two rows' object names.
    property string dateName
    property string timeName
    property string timeIcon: "access_time"

    Layout.fillWidth: true
    spacing: 8

    component ChoiceRow: ItemDelegate {
        focusPolicy: Qt.TabFocus
        id: row
        property string iconName
        property string value

        Layout.fillWidth: true
        // The icon lines up with the dialog's other rows.
        leftPadding: 0
        rightPadding: 0
        Accessible.name: text + " " + value
        contentItem: RowLayout {
            spacing: 12
            MaterialIcon {
                name: row.iconName
                // Names the shared table lacks are drawn by the font's ligatures.
                text: Theme.icon(row.iconName) !== "" ? Theme.icon(row.iconName) : row.iconName
                size: 22
                color: Theme.brand
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: row.text
                    font.pixelSize: 14
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: row.value
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.Medium
                }
            }
        }
    }

    ChoiceRow {
        objectName: rows.dateName
        text: "日期"
        iconName: "calendar_today"
        value: rows.choice ? rows.choice.dateText : ""
        onClicked: rows.choice.pickDate()
    }
    ChoiceRow {
        objectName: rows.timeName
        text: "时间"
        iconName: rows.timeIcon
        value: rows.choice ? rows.choice.timeText : ""
        onClicked: rows.choice.pickTime()
    }
}
