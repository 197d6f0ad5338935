pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The assistant's look: the preview, the eight presets, an own picture and
// the default.
Page {
    id: page
    objectName: "assistantLookPage"
    title: "助理形象"

    property PageEnvironment appState: null

    AssistantLookPageState {
        id: look
        environment: page.appState
    }

    header: PageAppBar {
        title: page.title
        onBackRequested: look.goBack()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: look.busy
        running: look.busy
        Accessible.name: "处理中"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        // Out of sight rather than invisible while busy, so the grid keeps its layout.
        opacity: look.busy ? 0 : 1
        enabled: !look.busy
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

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 200
                radius: 12
                color: Qt.rgba(Theme.brand.r, Theme.brand.g, Theme.brand.b, 0.1)
                border.color: Theme.placeholderIcon
                Column {
                    anchors.centerIn: parent
                    spacing: 12
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "当前助理形象"
                        color: Theme.placeholderText
                    }
                    AssistantAvatarCircle {
                        objectName: "lookPreview"
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 80
                        value: look.value
                    }
                }
            }
            Label {
                text: "选择预设头像"
                font.pixelSize: 16
                font.bold: true
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 4
                rowSpacing: 12
                columnSpacing: 12
                Repeater {
                    model: look.presets
                    delegate: AbstractButton {
                        id: cell
                        required property var modelData
                        required property int index
                        // Equal columns whatever the labels' widths.
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 96
                        Accessible.name: modelData.label
                        Accessible.checkable: true
                        Accessible.checked: modelData.marked
                        onClicked: look.choosePreset(index)
                        background: Rectangle {
                            radius: 12
                            color: Theme.socialBackground
                            border.width: cell.modelData.marked ? 3 : 1
                            border.color: cell.modelData.marked ? Theme.brand : Theme.placeholderIcon
                            FocusRing { control: cell }
                        }
                        contentItem: Column {
                            topPadding: 10
                            spacing: 6
                            AssistantAvatarCircle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                size: 40
                                value: cell.modelData.value
                            }
                            Label {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: cell.modelData.label
                                textFormat: Text.PlainText
                                color: Theme.placeholderText
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
            FormButton {
                objectName: "pickLookImageButton"
                Layout.fillWidth: true
                text: "从相册选择图片"
                iconName: "add_photo_alternate"
                onClicked: look.pickImage()
            }
            FormButton {
                objectName: "resetLookButton"
                Layout.fillWidth: true
                text: "恢复默认头像"
                iconName: "refresh"
                outlined: true
                onClicked: look.reset()
            }
        }
    }
}
