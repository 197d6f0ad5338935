import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The client's one bottom sheet: it slides up from the window's bottom over a
// dim, with a drag handle, an optional title and close button ("关闭"), and
// the content its user places in it (one item that fills the body). Escape
// closes it, and so does dragging it below its lowest height; a click outside
// closes it unless `closeOnOutsideClick` is off (a sheet holding unsaved
// edits). Its height follows its content, or, with `openFraction` set, a share
// of the window that the handle drags between `lowestFraction` and
// `highestFraction`. The keyboard focus is inside while it is open. While
// `busy` (its state's call runs) only its state closes it: Escape, a click
// outside, "关闭" and a drag down do nothing.
Popup {
    id: sheet

    property string title
    property bool closeButtonVisible: title !== ""
    property bool handleVisible: true
    property bool closeOnOutsideClick: true
    property bool busy: false
    // The whole sheet drags, not only its handle and header: for sheets of
    // buttons (a list inside would fight the drag).
    property bool dragAnywhere: false
    property real openFraction: 0
    property real lowestFraction: openFraction
    property real highestFraction: openFraction
    property color color: Material.dialogColor
    // A sheet whose user makes it white (or dark) against the window's look
    // takes the look of its own colour, so that its words read on it.
    readonly property bool lightSurface: color.hslLightness > 0.6
    readonly property bool againstTheLook: lightSurface === (Material.theme === Material.Dark)
    readonly property color textColor: againstTheLook ? (lightSurface ? Theme.nearBlack : "white") : Material.foreground
    property color handleColor: againstTheLook ? (lightSurface ? Qt.rgba(0, 0, 0, 0.38) : Qt.rgba(1, 1, 1, 0.3))
                                               : Material.hintTextColor
    property int cornerRadius: Theme.cardRadius
    property string accessibleName: title

    default property alias content: body.data

    readonly property real windowHeight: parent ? parent.height : 0
    readonly property bool followsContent: openFraction <= 0
    readonly property real lowestHeight: followsContent
        ? Math.min(windowHeight, frame.implicitHeight + topPadding + bottomPadding)
        : windowHeight * lowestFraction
    readonly property real highestHeight: followsContent
        ? lowestHeight : Math.max(lowestHeight, windowHeight * highestFraction)
    readonly property real restingHeight: followsContent
        ? lowestHeight : Math.max(lowestHeight, Math.min(highestHeight, restingFractionHeight))
    readonly property real shownHeight: pulledHeight >= 0 ? pulledHeight : restingHeight
    readonly property bool dragging: gripDrag.active || anywhereDrag.active

    // Where a sheet of a window share rests; set on opening and by each drag.
    property real restingFractionHeight: 0
    // While dragged, and while closing after a drag: where the finger holds it.
    property real pulledHeight: -1
    property real dragStartHeight: 0
    property real dragVelocity: 0
    // 0 closed, 1 open; moved by the enter and exit transitions.
    property real revealed: 0

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    x: 0
    width: parent ? parent.width : 0
    height: Math.max(lowestHeight, shownHeight)
    // Below its lowest height it slides down rather than shrinking.
    y: windowHeight - revealed * height + Math.max(0, lowestHeight - shownHeight)
    closePolicy: busy ? Popup.NoAutoClose
                      : closeOnOutsideClick ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape

    enter: Transition {
        NumberAnimation { property: "revealed"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "revealed"; to: 0; duration: 180; easing.type: Easing.InCubic }
    }

    onAboutToShow: {
        OpenSheets.opened(sheet)
        pulledHeight = -1
        restingFractionHeight = windowHeight * openFraction
    }

    onAboutToHide: OpenSheets.closed(sheet)

    function beginDrag() {
        dragStartHeight = shownHeight
        pulledHeight = shownHeight
        dragVelocity = 0
    }

    function followDrag(dragDown, velocity) {
        pulledHeight = BottomSheetRules.pulledHeight(dragStartHeight, dragDown, highestHeight)
        dragVelocity = velocity
    }

    function endDrag() {
        const rest = BottomSheetRules.releasedHeight(pulledHeight, lowestHeight, highestHeight, dragVelocity)
        if (rest < 0 && !busy) {
            close()
            return
        }
        // Held open while busy: it springs back to where it rested.
        if (rest >= 0)
            restingFractionHeight = rest
        pulledHeight = -1
    }

    background: Rectangle {
        color: sheet.color
        radius: sheet.cornerRadius
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
            visible: parent.radius > 0
        }
    }

    // Its ids are used outside it; made at once, it still replaces the style's item.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        id: frame
        spacing: 0
        Material.theme: sheet.lightSurface ? Material.Light : Material.Dark
        Material.foreground: sheet.textColor
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.accessibleName

        DragHandler {
            id: anywhereDrag
            enabled: sheet.dragAnywhere
            target: null
            xAxis.enabled: false
            onActiveChanged: active ? sheet.beginDrag() : sheet.endDrag()
            onActiveTranslationChanged: if (active) sheet.followDrag(activeTranslation.y, centroid.velocity.y)
        }

        ColumnLayout {
            id: grip
            objectName: "sheetGrip"
            Layout.fillWidth: true
            spacing: 0
            visible: sheet.handleVisible || header.visible

            DragHandler {
                id: gripDrag
                enabled: !sheet.dragAnywhere
                target: null
                xAxis.enabled: false
                onActiveChanged: active ? sheet.beginDrag() : sheet.endDrag()
                onActiveTranslationChanged: if (active) sheet.followDrag(activeTranslation.y, centroid.velocity.y)
            }

            Item {
                objectName: "sheetHandle"
                Layout.fillWidth: true
                implicitHeight: 20
                visible: sheet.handleVisible

                Rectangle {
                    anchors.centerIn: parent
                    width: 40
                    height: 4
                    radius: 2
                    color: sheet.handleColor
                }
            }

            RowLayout {
                id: header
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing
                Layout.rightMargin: 4
                visible: sheet.title !== "" || sheet.closeButtonVisible

                Label {
                    objectName: "sheetTitle"
                    Layout.fillWidth: true
                    text: sheet.title
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.bold: true
                    elide: Text.ElideRight
                }

                ToolButton {
                    FocusRing { round: true }
                    objectName: "sheetCloseButton"
                    visible: sheet.closeButtonVisible
                    enabled: !sheet.busy
                    Accessible.name: "关闭"
                    contentItem: MaterialIcon { name: "close"; color: sheet.textColor }
                    onClicked: sheet.close()
                }
            }

            MenuSeparator {
                Layout.fillWidth: true
                visible: header.visible
                topPadding: 0
                bottomPadding: 0
            }
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: {
                let tallest = 0
                for (let i = 0; i < children.length; ++i)
                    tallest = Math.max(tallest, children[i].implicitHeight)
                return tallest
            }
        }
    }
}
