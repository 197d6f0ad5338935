import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A picture that zooms (wheel, pinch, double click, the + and - keys)
// between `minimumZoom` and `maximumZoom` times its fitted size and, while
// zoomed, pans by dragging or with the arrow keys. It is decoded off the UI
// thread at the size that just covers the view (Qt's rule for a fitted
// picture: sharp up to the cover zoom), `decodeFactor` times that for
// viewers that want a sharper zoom; a spinner shows while it loads, a broken
// picture when it fails.
Item {
    id: view

    property url source
    property alias minimumZoom: controller.minimumZoom
    property alias maximumZoom: controller.maximumZoom
    property alias doubleTapZoom: controller.doubleTapZoom
    property real decodeFactor: 1
    property color indicatorColor: "white"
    property string accessibleName: "图片"

    readonly property alias zoom: controller.zoom
    readonly property alias panOffset: controller.offset
    readonly property alias zoomed: controller.zoomed
    readonly property alias coverZoom: controller.coverZoom
    readonly property alias status: picture.status
    readonly property alias progress: picture.progress

    // One tap that was not the start of a double click (a viewer hides its bars).
    signal tapped()

    function zoomIn() { controller.zoomIn() }
    function zoomOut() { controller.zoomOut() }
    function resetZoom() { controller.reset() }
    // The zoom and pan keys, for a viewer whose buttons have the keys.
    function handleKey(key: int): bool { return controller.handleKey(key) }

    clip: true
    focus: true
    activeFocusOnTab: true
    Accessible.role: Accessible.Graphic
    Accessible.name: accessibleName
    Accessible.focusable: true

    Keys.onPressed: (event) => { event.accepted = controller.handleKey(event.key) }

    ZoomController {
        id: controller
        viewSize: Qt.size(view.width, view.height)
        contentSize: Qt.size(picture.paintedWidth, picture.paintedHeight)
    }

    Image {
        id: picture
        objectName: "zoomablePicture"
        width: view.width
        height: view.height
        // Nothing is decoded before the decoding size is known: without one
        // the whole picture would be. (Read from the view, not from
        // sourceSize, which the image itself announces again as it loads.)
        source: view.width > 0 && view.height > 0 ? view.source : ""
        sourceSize.width: Math.ceil(view.width * Screen.devicePixelRatio * view.decodeFactor)
        sourceSize.height: Math.ceil(view.height * Screen.devicePixelRatio * view.decodeFactor)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        // A large picture is not kept in Qt's cache once its view is gone
        // (a pager would otherwise hold every page it showed).
        cache: false
        smooth: true
        transform: [
            Scale {
                origin.x: picture.width / 2
                origin.y: picture.height / 2
                xScale: controller.zoom
                yScale: controller.zoom
            },
            Translate {
                x: controller.offset.x
                y: controller.offset.y
            }
        ]
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: picture.status === Image.Loading
        visible: running
        Material.accent: view.indicatorColor
    }

    MaterialIcon {
        anchors.centerIn: parent
        visible: picture.status === Image.Error
        name: "broken_image"
        size: 64
        color: view.indicatorColor
    }

    WheelHandler {
        id: wheel
        target: null
        onWheel: (event) => controller.zoomByWheel(event.angleDelta.y, wheel.point.position)
    }

    PinchHandler {
        target: null
        onActiveChanged: if (active) controller.beginGesture()
        onActiveScaleChanged: if (active) controller.pinchTo(activeScale, centroid.position)
    }

    // Only a zoomed picture takes drags, so a pager around it still swipes.
    DragHandler {
        target: null
        enabled: controller.zoomed
        onActiveChanged: if (active) controller.beginGesture()
        onActiveTranslationChanged: if (active) controller.dragTo(Qt.point(activeTranslation.x, activeTranslation.y))
    }

    TapHandler {
        onDoubleTapped: (eventPoint) => controller.toggleZoom(eventPoint.position)
        onSingleTapped: view.tapped()
    }
}
