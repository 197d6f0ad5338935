pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The background's colour dialog: the Material palette by kind, a shade row
// for the marked swatch, the picked colour's code; "确认" gives the pick.
Dialog {
    id: colorDialog
    objectName: "colorPickerDialog"

    property ColorPickerDialogState dialog: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, (parent ? parent.width : 560) - 48)
    height: Math.min(640, (parent ? parent.height : 640) - 48)
    modal: true
    title: "选择背景颜色"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: colorDialog.dialog
        function onCloseRequested() { colorDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { id: bar }

        ColumnLayout {
            id: column
            // Beside the scroll bar while there is one: not under it.
            width: scroller.width - (bar.size < 1 ? bar.width : 0)
            spacing: 8

            TabBar {
                Layout.fillWidth: true
                currentIndex: colorDialog.dialog ? colorDialog.dialog.kind : 0
                onCurrentIndexChanged: if (colorDialog.dialog) colorDialog.dialog.kind = currentIndex
                Repeater {
                    model: ["Primary & Accent", "Primary", "Accent"]
                    delegate: TabButton {
                        id: kindTab
                        required property string modelData
                        text: modelData
                        Accessible.name: modelData
                        // The kind's name as it is: no mnemonic for "&", no capitals.
                        contentItem: Label {
                            text: kindTab.modelData
                            textFormat: Text.PlainText
                            color: kindTab.checked ? kindTab.Material.accent : kindTab.Material.foreground
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            // A narrow window's tab takes the name on two lines.
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                        }
                    }
                }
            }
            Label {
                text: "选择颜色"
                font.pixelSize: 16
                font.bold: true
            }
            Flow {
                Layout.fillWidth: true
                spacing: 15
                Repeater {
                    model: colorDialog.dialog ? colorDialog.dialog.swatches : []
                    delegate: Swatch {
                        required property var modelData
                        required property int index
                        fill: modelData.color
                        marked: colorDialog.dialog !== null && colorDialog.dialog.markedSwatch === index
                        name: modelData.name
                        onClicked: colorDialog.dialog.pickSwatch(index)
                    }
                }
            }
            Label {
                Layout.topMargin: 8
                visible: shadeRow.count > 0
                text: "选择色调"
                font.pixelSize: 14
            }
            Flow {
                Layout.fillWidth: true
                spacing: 15
                Repeater {
                    id: shadeRow
                    model: colorDialog.dialog ? colorDialog.dialog.shades : []
                    delegate: Swatch {
                        required property var modelData
                        required property int index
                        fill: modelData.color
                        marked: modelData.marked
                        name: modelData.label
                        onClicked: colorDialog.dialog.pickShade(index)
                    }
                }
            }
            RowLayout {
                spacing: 8
                Rectangle {
                    width: 24
                    height: 24
                    radius: 4
                    color: colorDialog.dialog ? colorDialog.dialog.picked : "transparent"
                    border.color: Theme.divider
                }
                Label {
                    objectName: "colorCode"
                    text: colorDialog.dialog ? colorDialog.dialog.code : ""
                    textFormat: Text.PlainText
                    font.family: "monospace"
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "colorCancelButton"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: colorDialog.close()
        }
        Button {
            objectName: "colorConfirmButton"
            text: "确认"
            flat: true
            Accessible.name: text
            onClicked: if (colorDialog.dialog) colorDialog.dialog.confirm()
        }
    }

    component Swatch: AbstractButton {
        id: swatch
        property color fill
        property bool marked: false
        property string name
        implicitWidth: 40
        implicitHeight: 40
        Accessible.name: name
        Accessible.checkable: true
        Accessible.checked: marked
        background: Rectangle {
            radius: 4
            color: swatch.fill
        }
        contentItem: MaterialIcon {
            visible: swatch.marked
            name: "check"
            size: 22
            color: swatch.fill.hslLightness > 0.6 ? "black" : "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
