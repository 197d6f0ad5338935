pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "好友请求": one card per waiting request, as they were when the sheet
// opened, each with a green accept and a red reject button.
BottomSheet {
    id: sheet
    objectName: "friendRequestsSheet"

    property FriendRequestsSheetState dialog: null

    accessibleName: "好友请求"
    // While an answer is sent only its outcome closes the sheet.
    busy: dialog !== null && dialog.busy
    // Off while an answer is sent and once it is in: the sheet still shows
    // while it slides away.
    readonly property bool canAnswer: dialog !== null && !dialog.busy && !dialog.answered

    Connections {
        target: sheet.dialog
        function onCloseRequested() { sheet.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            Layout.leftMargin: 16
            text: "好友请求"
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            color: sheet.textColor
        }
        Label {
            objectName: "noRequests"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 24
            visible: requestList.count === 0
            text: "暂无好友请求"
            textFormat: Text.PlainText
            color: Theme.placeholderText
        }
        ListView {
            id: requestList
            objectName: "requestList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 400)
            visible: count > 0
            clip: true
            spacing: 8
            model: sheet.dialog ? sheet.dialog.requests : []
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "requestCard"
                x: 12
                width: ListView.view.width - 24
                implicitHeight: 64
                radius: 12
                color: Theme.socialBackground
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 8
                    spacing: 12
                    PersonAvatar {
                        source: row.modelData.avatarUrl
                        initial: row.modelData.initial
                        color: sheet.dialog ? sheet.dialog.avatarColor : Theme.brand
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: Theme.nearBlack
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.requestedAt
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.placeholderText
                        }
                    }
                    ToolButton {
                        FocusRing { round: true }
                        objectName: "acceptRequestButton"
                        Accessible.name: "接受 " + row.modelData.name
                        enabled: sheet.canAnswer
                        contentItem: MaterialIcon { name: "check"; color: Theme.positive; size: 24 }
                        onClicked: if (sheet.dialog) sheet.dialog.accept(row.modelData.id)
                    }
                    ToolButton {
                        FocusRing { round: true }
                        objectName: "rejectRequestButton"
                        Accessible.name: "拒绝 " + row.modelData.name
                        enabled: sheet.canAnswer
                        contentItem: MaterialIcon { name: "close"; color: Theme.danger; size: 24 }
                        onClicked: if (sheet.dialog) sheet.dialog.reject(row.modelData.id)
                    }
                }
            }
        }
        Item { implicitHeight: 8 }
    }
}
