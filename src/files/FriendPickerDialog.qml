pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "选择好友": a tap on a friend answers with them; "取消" closes without.
Dialog {
    id: pickerDialog
    objectName: "friendPickerDialog"

    property FriendPickerState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, (parent ? parent.width : 360) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : 480) - 48)
    modal: true
    focus: true
    title: "选择好友"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: pickerDialog.dialog
        function onCloseRequested() { pickerDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    ListView {
        objectName: "friendPickerList"
        anchors.fill: parent
        implicitHeight: contentHeight
        clip: true
        model: pickerDialog.dialog ? pickerDialog.dialog.friends : []
        delegate: ItemDelegate {
            focusPolicy: Qt.TabFocus
            id: friendRow
            required property int index
            required property var modelData
            objectName: "friendChoice_" + index
            width: ListView.view.width
            text: modelData.name
            Accessible.name: text
            contentItem: RowLayout {
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                    radius: 18
                    color: pickerDialog.dialog ? pickerDialog.dialog.colour : Theme.divider
                    Label {
                        anchors.centerIn: parent
                        text: friendRow.modelData.initial
                        textFormat: Text.PlainText
                        color: "white"
                        font.bold: true
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: friendRow.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
            onClicked: if (pickerDialog.dialog) pickerDialog.dialog.choose(index)
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "cancelFriendPickerButton"
            Layout.rightMargin: 8
            Layout.bottomMargin: 8
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: pickerDialog.close()
        }
    }
}
