pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "选择可见的好友": a tick takes effect at once; "取消" and "确定" only close.
Dialog {
    id: selector
    objectName: "friendSelectorDialog"

    property FriendSelectorState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    focus: true
    title: "选择可见的好友"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: selector.dialog
        function onCloseRequested() { selector.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    // The friends before the buttons for the keys: the first has them as it opens.
    onOpened: {
        const first = friendList.itemAtIndex(0)
        if (first)
            first.forceActiveFocus()
    }

    ColumnLayout {
        width: parent ? parent.width : implicitWidth
        spacing: 0
        Label {
            visible: friendList.count === 0
            text: "暂无好友"
            textFormat: Text.PlainText
            color: Theme.placeholderText
        }
        ListView {
            id: friendList
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            clip: true
            model: selector.dialog ? selector.dialog.friends : []
            delegate: CheckDelegate {
                id: row
                // The style's delegates take no focus: a keyboard user could not tick one.
                focusPolicy: Qt.TabFocus
                required property var modelData
                required property int index
                width: ListView.view.width
                text: row.modelData.name
                Accessible.name: row.modelData.name
                enabled: row.modelData.tickable
                checked: row.modelData.ticked
                // A friend's name as typed: the style's label reads it as rich text.
                contentItem: Label {
                    leftPadding: row.mirrored ? row.indicator.width + row.spacing : 0
                    rightPadding: row.mirrored ? 0 : row.indicator.width + row.spacing
                    text: row.text
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                onToggled: if (selector.dialog) selector.dialog.setTicked(row.index, checked)
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: if (selector.dialog) selector.dialog.close()
        }
        Button {
            objectName: "friendSelectorDone"
            text: "确定"
            flat: true
            Accessible.name: text
            onClicked: if (selector.dialog) selector.dialog.close()
        }
    }
}
