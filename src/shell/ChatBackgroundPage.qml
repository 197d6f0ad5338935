pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The chat's background: preview, preset colours, the colour dialog, a
// picture from the library, and the default.
Page {
    id: page
    objectName: "chatBackgroundPage"
    title: "对话背景"

    property PageEnvironment appState: null

    ChatBackgroundPageState {
        // Not "background": inside a control that name is the control's own.
        id: backgroundState
        environment: page.appState
    }

    header: PageAppBar {
        title: page.title
        onBackRequested: backgroundState.goBack()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.spacing
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(Theme.spacing, (scroller.width - width) / 2)
            y: Theme.spacing
            width: Math.min(scroller.width - 2 * Theme.spacing, 640)
            spacing: 12

            Label {
                text: "背景预览"
                font.pixelSize: 16
                font.bold: true
            }
            Rectangle {
                objectName: "backgroundPreview"
                Layout.fillWidth: true
                Layout.preferredHeight: 200
                radius: 12
                clip: true
                border.color: Theme.placeholderIcon
                color: backgroundState.previewKind === ChatBackgroundPageState.Color ? backgroundState.previewColor
                                                                                  : Theme.socialBackground

                Image {
                    id: picture
                    anchors.fill: parent
                    visible: backgroundState.previewKind === ChatBackgroundPageState.Image && status === Image.Ready
                    source: backgroundState.previewImageUrl
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    onStatusChanged: if (status === Image.Error) backgroundState.reportPreviewFailure(backgroundState.previewImageUrl)
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: picture.status === Image.Loading
                    running: visible
                    Accessible.name: "加载中"
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    visible: backgroundState.previewKind !== ChatBackgroundPageState.Image || picture.status === Image.Error
                    MaterialIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 50
                        color: Theme.placeholderText
                        name: backgroundState.previewKind === ChatBackgroundPageState.Color ? "format_color_fill"
                            : backgroundState.previewKind === ChatBackgroundPageState.Image ? "broken_image" : "hide_image"
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: backgroundState.previewKind === ChatBackgroundPageState.Color ? "颜色: " + backgroundState.value
                            : backgroundState.previewKind === ChatBackgroundPageState.Image ? "图片加载失败" : "默认背景"
                        textFormat: Text.PlainText
                        color: Theme.placeholderText
                        font.pixelSize: backgroundState.previewKind === ChatBackgroundPageState.Color ? 12 : 14
                    }
                }
            }
            Label {
                Layout.topMargin: 8
                text: "选择纯色背景"
                font.pixelSize: 16
                font.bold: true
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 3
                rowSpacing: 12
                columnSpacing: 12
                Repeater {
                    model: backgroundState.presets
                    delegate: AbstractButton {
                        id: tile
                        required property var modelData
                        required property int index
                        readonly property bool marked: backgroundState.value === modelData.hex
                        // Equal columns whatever the labels' widths.
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 72
                        enabled: !backgroundState.busy
                        Accessible.name: modelData.name
                        Accessible.checkable: true
                        Accessible.checked: marked
                        onClicked: backgroundState.choosePreset(index)
                        background: Rectangle {
                            radius: 10
                            color: tile.modelData.color
                            border.width: tile.marked ? 3 : 1
                            border.color: tile.marked ? Theme.brand : Theme.placeholderIcon
                            FocusRing { control: tile }
                        }
                        contentItem: Item {
                            Column {
                                anchors.centerIn: parent
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.modelData.name
                                    textFormat: Text.PlainText
                                    color: Theme.nearBlack
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                }
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.modelData.hex
                                    textFormat: Text.PlainText
                                    color: Theme.nearBlack
                                    font.pixelSize: 10
                                }
                            }
                            Rectangle {
                                anchors.right: parent.right
                                anchors.top: parent.top
                                visible: tile.marked
                                width: 20
                                height: 20
                                radius: 10
                                color: Theme.brand
                                MaterialIcon {
                                    anchors.centerIn: parent
                                    name: "check"
                                    size: 14
                                    color: "white"
                                }
                            }
                        }
                    }
                }
            }
            FormButton {
                objectName: "customColorButton"
                Layout.fillWidth: true
                text: "自定义颜色"
                iconName: "palette"
                enabled: !backgroundState.busy
                onClicked: backgroundState.openColorPicker()
            }
            Label {
                Layout.topMargin: 8
                text: "选择背景"
                font.pixelSize: 16
                font.bold: true
            }
            FormButton {
                objectName: "pickImageButton"
                Layout.fillWidth: true
                text: "从相册选择图片"
                iconName: "add_photo_alternate"
                onClicked: backgroundState.pickImage()
            }
            FormButton {
                objectName: "resetBackgroundButton"
                Layout.fillWidth: true
                text: "恢复默认背景"
                iconName: "refresh"
                outlined: true
                onClicked: backgroundState.reset()
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: note.implicitHeight + 24
                radius: 12
                color: "#E3F2FD"
                RowLayout {
                    id: note
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    MaterialIcon {
                        name: "info"
                        color: Theme.link
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "建议选择高清图片（1080×1920px）以获得最佳显示效果。图片会自动优化处理。"
                        color: Theme.nearBlack
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
