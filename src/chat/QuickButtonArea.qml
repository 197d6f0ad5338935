pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Marlow

// The quick buttons above the input bar: one row that scrolls sideways,
// "提醒" in red. A tap sends the name (or opens its dialog) and folds the row.
ListView {
    id: row
    objectName: "quickButtonArea"

    property ChatQuickButtons buttons: null
    // The names other than "提醒": near-black, light on a dark chat background.
    property color labelColor: "#212121"

    implicitHeight: 50
    orientation: ListView.Horizontal
    spacing: 8
    leftMargin: 12
    rightMargin: 12
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: buttons ? buttons.buttons : []
    Accessible.role: Accessible.ToolBar
    Accessible.name: "快捷按键"

    SidewaysWheel { flickable: row }

    delegate: AbstractButton {
        id: button
        required property string modelData

        objectName: "quickButton"
        // A click leaves the keys in the message field: the row folds away
        // under the button, and typing would go nowhere.
        focusPolicy: Qt.TabFocus
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        height: 36
        text: modelData
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: row.buttons.tap(modelData)

        background: Rectangle {
            radius: 20
            color: Qt.rgba(0.62, 0.62, 0.62, button.down ? 0.3 : 0.15)
            border.width: 1
            border.color: "#9E9E9E"
            FocusRing { control: button }
        }
        contentItem: Label {
            leftPadding: 16
            rightPadding: 16
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.Medium
            color: button.text === "提醒" ? "#E53935" : row.labelColor
            verticalAlignment: Text.AlignVCenter
        }
    }
}
