pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "选择表情回应": one round tile per reaction type of the wall's configuration.
BottomSheet {
    id: sheet
    objectName: "reactionPickerSheet"

    property ReactionPickerState dialog: null

    accessibleName: "选择表情回应"
    dragAnywhere: true

    Connections {
        target: sheet.dialog
        function onCloseRequested() { sheet.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        Label {
            Layout.leftMargin: 16
            text: "选择表情回应"
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.bold: true
            color: sheet.textColor
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 12
            Repeater {
                model: sheet.dialog ? sheet.dialog.entries : []
                delegate: AbstractButton {
                    id: tile
                    required property var modelData
                    objectName: "reactionTile_" + tile.modelData.key
                    width: 60
                    height: 60
                    Accessible.name: tile.modelData.emoji
                    focusPolicy: Qt.TabFocus
                    background: Rectangle {
                        radius: 30
                        color: tile.down ? Theme.divider : Theme.socialBackground
                        FocusRing { control: tile }
                    }
                    contentItem: Label {
                        text: tile.modelData.emoji
                        textFormat: Text.PlainText
                        font.pixelSize: 30
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: if (sheet.dialog) sheet.dialog.choose(tile.modelData.key)
                }
            }
        }
    }
}
