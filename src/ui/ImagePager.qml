pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// Pictures side by side over a dark backdrop, one per page: a swipe, the
// Left/Right keys or `showPage` change page while the shown picture is not
// zoomed; each page is a ZoomableImage. Only the shown picture and its
// neighbours are decoded. The top bar holds "关闭" (and Escape), the `title`
// (the counter "n / N" unless set) and the user's `actions` at the right; the
// optional `bottomActions` bar sits at the bottom. A single tap on a picture
// hides or shows both bars. Fills its parent: a page's content, or a Popup's.
FocusScope {
    id: pager

    // The pictures' addresses, in page order.
    property var sources: []
    property int currentIndex: 0
    readonly property int count: sources ? sources.length : 0
    readonly property string counterText: ImagePagerRules.counterText(currentIndex, count)
    property string title: counterText
    property bool controlsVisible: true
    // Largest zoom as a multiple of the zoom at which a picture covers the view.
    property real maximumCoverZoom: 2
    property real decodeFactor: 2
    property string accessibleName: "图片"
    // The close button at the top bar's right end instead of its left.
    property bool closeAtRight: false
    readonly property Item currentImage: list.currentItem
    readonly property bool zoomed: currentImage !== null && (currentImage as ZoomableImage).zoomed
    // Further buttons at the top right (a download, a share).
    default property alias actions: actionRow.data
    property alias bottomActions: bottomRow.data

    signal closeRequested()

    function showPage(index) {
        const target = ImagePagerRules.stepped(index, 0, count)
        if (target !== currentIndex)
            currentIndex = target
    }
    function step(pages) {
        if (!zoomed)
            showPage(ImagePagerRules.stepped(currentIndex, pages, count))
    }

    focus: true
    // Keys the focused control leaves reach here: with a bar's button
    // focused (after a click on it, or a sheet it opened closed), + and -
    // still zoom the shown picture.
    Keys.onPressed: (event) => {
        const shown = list.currentItem as ZoomableImage
        if (event.key === Qt.Key_Escape) {
            pager.closeRequested()
            event.accepted = true
        } else if (shown && shown.handleKey(event.key)) {
            event.accepted = true
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            pager.step(event.key === Qt.Key_Left ? -1 : 1)
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.87)
    }

    ListView {
        id: list
        objectName: "imagePagerList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: width
        highlightMoveDuration: 200
        keyNavigationEnabled: false
        // A zoomed picture takes the drags itself, to pan.
        interactive: !pager.zoomed
        // Room for the neighbours on each side, so they are made before a swipe needs them.
        cacheBuffer: Math.max(0, width)
        focus: true
        model: pager.sources
        currentIndex: pager.currentIndex
        onCurrentIndexChanged: if (pager.currentIndex !== currentIndex) pager.currentIndex = currentIndex
        Component.onCompleted: positionViewAtIndex(pager.currentIndex, ListView.Beginning)

        delegate: ZoomableImage {
            required property int index
            required property var modelData
            objectName: "pagerImage" + index
            width: list.width
            height: list.height
            focus: ListView.isCurrentItem
            // The neighbours made beside it are off screen: no Tab stops.
            activeFocusOnTab: ListView.isCurrentItem
            source: ImagePagerRules.decodes(index, pager.currentIndex, pager.count) ? modelData : ""
            decodeFactor: pager.decodeFactor
            maximumZoom: Math.max(1, coverZoom * pager.maximumCoverZoom)
            accessibleName: pager.accessibleName + " " + (index + 1)
            // A page swiped away is fitted again when it comes back.
            onSourceChanged: resetZoom()
            onTapped: pager.controlsVisible = !pager.controlsVisible
        }
    }

    component BarButton: ToolButton {
        id: barButton
        FocusRing { round: true; border.color: "white" }
        property string iconName
        Accessible.name: text
        ToolTip.visible: hovered
        ToolTip.text: text
        contentItem: MaterialIcon {
            name: barButton.iconName
            color: "white"
            opacity: barButton.enabled ? 1 : 0.4
        }
    }

    Rectangle {
        objectName: "imagePagerTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: topBar.implicitHeight + 16
        visible: pager.controlsVisible
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.54) }
            GradientStop { position: 1; color: "transparent" }
        }

        RowLayout {
            id: topBar
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            anchors.bottomMargin: 16
            layoutDirection: pager.closeAtRight ? Qt.RightToLeft : Qt.LeftToRight

            BarButton {
                objectName: "imagePagerCloseButton"
                text: "关闭"
                iconName: "close"
                onClicked: pager.closeRequested()
            }
            Label {
                objectName: "imagePagerTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                color: "white"
                font.pixelSize: 16
                textFormat: Text.PlainText
                text: pager.title
            }
            Row {
                id: actionRow
                // As wide as the close button when empty, so the title stays centred.
                Layout.minimumWidth: children.length > 0 ? implicitWidth : 48
            }
        }
    }

    Rectangle {
        objectName: "imagePagerBottomBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: bottomRow.implicitHeight + 24
        visible: pager.controlsVisible && bottomRow.children.length > 0
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.54) }
        }

        RowLayout {
            id: bottomRow
            anchors.fill: parent
            anchors.topMargin: 16
            anchors.bottomMargin: 8
            spacing: 0
        }
    }
}
