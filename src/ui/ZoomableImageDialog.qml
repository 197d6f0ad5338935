import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// A picture filling the window over a dark backdrop, in a ZoomableImage:
// "关闭" at the top left, zoom buttons and the user's `actions` at the top
// right. Escape closes it.
Popup {
    id: dialog

    property alias source: image.source
    property alias maximumZoom: image.maximumZoom
    property alias decodeFactor: image.decodeFactor
    property alias accessibleName: image.accessibleName
    readonly property alias image: image
    // Further buttons at the top right (a download, a share).
    default property alias actions: actionRow.data

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: false
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.87) }

    component BarButton: ToolButton {
        id: barButton
        FocusRing { round: true; border.color: "white" }
        property string iconName
        Accessible.name: text
        contentItem: MaterialIcon {
            name: barButton.iconName
            color: "white"
            opacity: barButton.enabled ? 1 : 0.4
        }
    }

    // Its ids are used outside it; made at once, it still replaces the style's item.
    contentItem: Item { // qmllint disable deferred-property-id
        ZoomableImage {
            id: image
            objectName: "dialogImage"
            anchors.fill: parent
            focus: true
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: bar.implicitHeight + 16
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.5) }
                GradientStop { position: 1; color: "transparent" }
            }

            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.bottomMargin: 16

                BarButton {
                    objectName: "imageCloseButton"
                    text: "关闭"
                    iconName: "close"
                    onClicked: dialog.close()
                }
                Item { Layout.fillWidth: true }
                BarButton {
                    objectName: "zoomOutButton"
                    text: "缩小"
                    iconName: "zoom_out"
                    enabled: image.zoomed
                    onClicked: image.zoomOut()
                }
                BarButton {
                    objectName: "zoomInButton"
                    text: "放大"
                    iconName: "zoom_in"
                    enabled: image.zoom < image.maximumZoom
                    onClicked: image.zoomIn()
                }
                Row {
                    id: actionRow
                }
            }
        }
    }
}
