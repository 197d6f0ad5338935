import QtQuick

// A row that scrolls sideways moves under the mouse's one (vertical) wheel
// too. At either end of the row, or over a row that hides nothing, the
// wheel goes on to what holds the row, as a page scrolled past it expects.
// Put in the row, under its items; it takes no click and no touch.
MouseArea {
    objectName: "sidewaysWheel"

    // The row it is put in.
    property Flickable flickable: null
    // How far one notch of the wheel moves the row.
    readonly property real notch: 60

    anchors.fill: parent
    acceptedButtons: Qt.NoButton

    onWheel: (wheel) => {
        wheel.accepted = false
        const row = flickable
        if (!row || wheel.angleDelta.x !== 0 || wheel.angleDelta.y === 0)
            return
        const step = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * notch
        const start = row.originX - row.leftMargin
        const end = Math.max(start, row.originX + row.contentWidth + row.rightMargin - row.width)
        const to = Math.max(start, Math.min(end, row.contentX - step))
        if (to !== row.contentX) {
            row.contentX = to
            wheel.accepted = true
        }
    }
}
