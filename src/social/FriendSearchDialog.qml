import QtQuick
import QtQuick.Controls
import Marlow

// "添加好友": a user name to search for; the field keeps the last keyword.
Dialog {
    id: searchDialog
    objectName: "friendSearchDialog"

    property FriendSearchDialogState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    focus: true
    title: "添加好友"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: searchDialog.dialog
        function onCloseRequested() { searchDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    // The last keyword comes back chosen whole, so typing starts a new one.
    onOpened: {
        keywordField.forceActiveFocus()
        keywordField.selectAll()
    }

    TextField {
        id: keywordField
        objectName: "searchField"
        width: parent ? parent.width : implicitWidth
        placeholderText: "输入用户名搜索"
        Accessible.name: "输入用户名搜索"
        leftPadding: 36
        selectByMouse: true
        text: searchDialog.dialog ? searchDialog.dialog.keyword : ""
        onTextChanged: if (searchDialog.dialog) searchDialog.dialog.keyword = text
        onAccepted: if (searchDialog.dialog) searchDialog.dialog.search()
        SelectionMenu {}

        MaterialIcon {
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 22
            color: Theme.placeholderText
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "searchCancelButton"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: searchDialog.close()
        }
        Button {
            objectName: "searchButton"
            text: "搜索"
            flat: true
            Accessible.name: text
            onClicked: if (searchDialog.dialog) searchDialog.dialog.search()
        }
    }
}
