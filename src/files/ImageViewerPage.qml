pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The user's pictures full screen, on black: swiped or paged with the keys,
// zoomable, the bars hidden by a tap; "分享" hands the shown one on, "信息"
// opens its details.
Page {
    id: page
    objectName: "imageViewerPage"

    // The root hands every page its environment under this name.
    property PageEnvironment appState: null
    property var images: []
    property int initialIndex: 0
    // The signed-in user's id (-1 unknown): the pictures' cache is kept under it.
    property real userId: -1

    background: Rectangle { color: "black" }

    ImageViewerPageState {
        id: viewerState
        environment: page.appState
        window: page.Window.window
        initialIndex: page.initialIndex
        userId: page.userId
        images: page.images
    }

    component BottomButton: Item {
        id: slot
        property alias text: button.text
        property string iconName
        property alias buttonName: button.objectName
        signal clicked()
        Layout.fillWidth: true
        implicitHeight: button.implicitHeight
        ToolButton {
            id: button
            FocusRing { round: true; border.color: "white" }
            anchors.centerIn: parent
            Accessible.name: text
            ToolTip.visible: hovered
            ToolTip.text: text
            contentItem: MaterialIcon { name: slot.iconName; color: "white" }
            onClicked: slot.clicked()
        }
    }

    // "分享" fetches the picture first: a large one takes a while.
    BusyIndicator {
        objectName: "shareBusy"
        anchors.centerIn: parent
        z: 2
        running: viewerState.preparingShare
        visible: running
        Material.accent: "white"
        Accessible.name: "分享"
    }

    ImagePager {
        id: pager
        objectName: "imageViewerPager"
        anchors.fill: parent
        focus: true
        sources: viewerState.sources
        currentIndex: viewerState.currentIndex
        onCurrentIndexChanged: viewerState.currentIndex = currentIndex
        controlsVisible: viewerState.showControls
        onControlsVisibleChanged: viewerState.showControls = controlsVisible
        title: viewerState.counterText
        accessibleName: "图片"
        onCloseRequested: viewerState.goBack()

        bottomActions: [
            BottomButton {
                buttonName: "shareImageButton"
                text: "分享"
                iconName: "share"
                onClicked: viewerState.shareCurrent()
            },
            BottomButton {
                buttonName: "imageInfoButton"
                text: "信息"
                iconName: "info"
                onClicked: infoSheet.open()
            }
        ]
    }

    BottomSheet {
        id: infoSheet
        objectName: "imageInfoSheet"
        title: "图片信息"
        onClosed: pager.forceActiveFocus()

        // A positioner, not a layout: its rows are made anew for each picture,
        // also while the sheet is closed, and Qt 6.4's layouts keep rows gone
        // meanwhile and crash at the next change of width.
        Column {
            width: parent ? parent.width : 0
            spacing: 12
            topPadding: 16
            bottomPadding: 20

            Repeater {
                model: viewerState.infoRows
                delegate: RowLayout {
                    id: infoRow
                    required property var modelData
                    x: 16
                    width: parent ? parent.width - 32 : 0
                    spacing: 8
                    Label {
                        Layout.preferredWidth: 80
                        Layout.alignment: Qt.AlignTop
                        text: infoRow.modelData.label + ":"
                        textFormat: Text.PlainText
                        font.bold: true
                    }
                    Label {
                        Layout.fillWidth: true
                        text: infoRow.modelData.value
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
