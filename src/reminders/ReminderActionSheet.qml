pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// The action sheet of one due reminder: two cards at the bottom of the
// window, "知道了" and the two snoozes in the first, "关闭" in the second.
// Closing it any other way (outside tap, drag down, Escape) is a dismissal.
BottomSheet {
    id: actionSheet
    objectName: "reminderActionSheet"

    property ReminderActionSheetState sheet: null

    readonly property bool dark: sheet !== null && sheet.darkMode
    readonly property color cardColor: dark ? "#2C2C2E" : "white"
    readonly property color primaryText: dark ? "white" : "#1C1C1E"
    readonly property color secondaryText: dark ? "#8E8E93" : "#6C6C70"
    readonly property color dividerColor: dark ? "#38383A" : "#E5E5EA"
    readonly property color accent: dark ? "#0A84FF" : "#007AFF"
    readonly property int cardRadius: 14
    readonly property int sideMargin: 8

    // No handle: the cards themselves drag down.
    handleVisible: false
    dragAnywhere: true
    leftPadding: sideMargin
    rightPadding: sideMargin
    bottomPadding: sideMargin
    accessibleName: sheet ? sheet.content : ""
    background: Item {}

    Connections {
        target: actionSheet.sheet
        function onCloseRequested() { actionSheet.close() }
    }

    // The opener deletes the sheet once it has closed.
    onClosed: if (sheet) sheet.dismiss()

    component ActionButton: AbstractButton {
        id: button
        property color labelColor: actionSheet.primaryText
        property int weight: Font.Normal
        property bool roundedBottom: false
        property string result

        Layout.fillWidth: true
        implicitHeight: 56
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: if (actionSheet.sheet) actionSheet.sheet.choose(result)

        background: Rectangle {
            color: button.down ? actionSheet.dividerColor : "transparent"
            radius: button.roundedBottom ? actionSheet.cardRadius : 0
            // Only the lower corners are round.
            Rectangle {
                visible: button.roundedBottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: actionSheet.cardRadius
                color: parent.color
            }
            FocusRing { control: button }
        }
        contentItem: Text {
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: button.weight
            color: button.labelColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: actionSheet.dividerColor
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: actionSheet.sideMargin

        // A text taller than the window's room scrolls inside the card, so
        // the answers below it stay on screen.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: firstCard.implicitHeight
            Layout.minimumHeight: firstCard.implicitHeight - texts.implicitHeight + textView.Layout.minimumHeight
            radius: actionSheet.cardRadius
            color: actionSheet.cardColor

            ColumnLayout {
                id: firstCard
                anchors.fill: parent
                spacing: 0

                ScrollView {
                    id: textView
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: 16
                    Layout.preferredHeight: texts.implicitHeight
                    Layout.minimumHeight: Math.min(texts.implicitHeight, 48)
                    contentWidth: availableWidth
                    contentHeight: texts.implicitHeight
                    // A text that scrolls keeps clear of its scroll bar.
                    rightPadding: contentHeight > availableHeight + 1 ? ScrollBar.vertical.width : 0
                    clip: true
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    // A text that fits leaves a drag to the sheet.
                    Binding {
                        target: textView.contentItem
                        property: "interactive"
                        value: textView.contentHeight > textView.availableHeight + 1
                    }

                    ColumnLayout {
                        id: texts
                        width: textView.availableWidth
                        spacing: 4

                        Text {
                            objectName: "reminderHeader"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: actionSheet.sheet ? actionSheet.sheet.headerText : ""
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: actionSheet.secondaryText
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                        Text {
                            objectName: "reminderContent"
                            Layout.fillWidth: true
                            text: actionSheet.sheet ? actionSheet.sheet.content : ""
                            textFormat: Text.PlainText
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                            color: actionSheet.primaryText
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                        }
                        Text {
                            objectName: "reminderTime"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: actionSheet.sheet ? actionSheet.sheet.timeText : ""
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: actionSheet.secondaryText
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }

                Divider {}
                ActionButton {
                    objectName: "completeButton"
                    text: "知道了"
                    result: "complete"
                    labelColor: actionSheet.accent
                    weight: Font.DemiBold
                }
                Divider {}
                ActionButton {
                    objectName: "snooze1hButton"
                    text: "1小时后提醒"
                    result: "snooze_1h"
                }
                Divider {}
                ActionButton {
                    objectName: "snoozeTomorrowButton"
                    text: "明天同一时间提醒"
                    result: "snooze_tomorrow"
                    roundedBottom: true
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: closeButton.implicitHeight
            radius: actionSheet.cardRadius
            color: actionSheet.cardColor

            ActionButton {
                id: closeButton
                objectName: "dismissButton"
                anchors.left: parent.left
                anchors.right: parent.right
                text: "关闭"
                result: "dismiss"
                labelColor: actionSheet.accent
                weight: Font.Bold
                roundedBottom: true
            }
        }
    }
}
