pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The time wheel: a sheet 320 high with "取消", "选择时间" and "确定" above
// an hour wheel (00-23) and a minute wheel (00-59). Up and Down turn the
// focused wheel, Tab moves between them, Enter on a wheel is "确定", the
// mouse wheel turns the wheel under the pointer; closing it any other way is
// "取消".
BottomSheet {
    id: sheet
    objectName: "timeWheelSheet"

    property TimeWheelState wheel: null

    handleVisible: false
    cornerRadius: 16
    accessibleName: "选择时间"

    Connections {
        target: sheet.wheel
        function onCloseRequested() { sheet.close() }
    }
    onClosed: if (wheel) wheel.dismiss()
    onOpened: hourWheel.forceActiveFocus()

    component Wheel: Tumbler {
        id: tumbler
        property string label
        property int value
        property string valueText
        property color textColor
        property color ringColor
        signal moved(int value)
        signal stepped(int steps)
        signal turned(int angleDelta)

        implicitWidth: 96
        Layout.fillHeight: true
        wrap: true
        visibleItemCount: 5
        currentIndex: value
        activeFocusOnTab: true
        onCurrentIndexChanged: if (currentIndex !== value) moved(currentIndex)
        Keys.onUpPressed: stepped(-1)
        Keys.onDownPressed: stepped(1)
        Keys.onReturnPressed: if (sheet.wheel) sheet.wheel.confirm()
        Keys.onEnterPressed: if (sheet.wheel) sheet.wheel.confirm()
        Accessible.role: Accessible.SpinBox
        Accessible.name: label
        Accessible.description: valueText
        Accessible.onIncreaseAction: stepped(1)
        Accessible.onDecreaseAction: stepped(-1)

        // The tumbler itself takes no wheel turns.
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => tumbler.turned(event.angleDelta.y)
        }

        // Spelled out: an inline component's delegate is not wrapped by itself in Qt 6.4.
        delegate: Component {
            Label {
                required property int index
                required property string modelData
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 22
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (tumbler.visibleItemCount / 2)
                color: tumbler.textColor
            }
        }

        Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: parent.height / tumbler.visibleItemCount
            color: "transparent"
            border.width: tumbler.activeFocus ? 2 : 0
            border.color: tumbler.ringColor
            radius: 8
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: 320
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 8
            Layout.rightMargin: 8

            Button {
                objectName: "timeWheelCancel"
                text: "取消"
                flat: true
                font.pixelSize: 16
                Material.foreground: "#E53935"
                Accessible.name: text
                onClicked: sheet.close()
            }
            Label {
                Layout.fillWidth: true
                text: "选择时间"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "timeWheelConfirm"
                text: "确定"
                flat: true
                font.pixelSize: 16
                font.weight: Font.DemiBold
                Material.foreground: "#1E88E5"
                Accessible.name: text
                onClicked: if (sheet.wheel) sheet.wheel.confirm()
            }
        }

        MenuSeparator {
            Layout.fillWidth: true
            topPadding: 0
            bottomPadding: 0
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.bottomMargin: 8

            Item { Layout.fillWidth: true }
            Wheel {
                id: hourWheel
                objectName: "hourWheel"
                label: "小时"
                model: sheet.wheel ? sheet.wheel.hourTexts : []
                value: sheet.wheel ? sheet.wheel.hour : 0
                valueText: sheet.wheel ? sheet.wheel.hourText : ""
                textColor: sheet.Material.foreground
                ringColor: sheet.Material.accent
                onMoved: (value) => sheet.wheel.hour = value
                onStepped: (steps) => sheet.wheel.stepHour(steps)
                onTurned: (angleDelta) => sheet.wheel.turnHour(angleDelta)
            }
            Label {
                text: ":"
                font.pixelSize: 22
            }
            Wheel {
                id: minuteWheel
                objectName: "minuteWheel"
                label: "分钟"
                model: sheet.wheel ? sheet.wheel.minuteTexts : []
                value: sheet.wheel ? sheet.wheel.minute : 0
                valueText: sheet.wheel ? sheet.wheel.minuteText : ""
                textColor: sheet.Material.foreground
                ringColor: sheet.Material.accent
                onMoved: (value) => sheet.wheel.minute = value
                onStepped: (steps) => sheet.wheel.stepMinute(steps)
                onTurned: (angleDelta) => sheet.wheel.turnMinute(angleDelta)
            }
            Item { Layout.fillWidth: true }
        }
    }
}
