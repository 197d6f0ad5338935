import QtQuick

// A rectangle shaded from its top-left corner to its bottom-right one.
// A plain rectangle's vertical gradient, turned to lie along the diagonal
// and clipped to this item: it draws as the rectangles around it do, with no
// shape module to load and no shader of its own on the first page.
Item {
    id: area

    property color startColor
    property color endColor

    // The diagonal and the span across it that covers every corner, a pixel
    // wider each way so that no edge of the turned rectangle shows.
    readonly property real diagonal: Math.sqrt(width * width + height * height)
    readonly property real margin: 1

    clip: true

    Rectangle {
        width: area.diagonal > 0 ? 2 * area.width * area.height / area.diagonal + 2 * area.margin : 0
        height: area.diagonal + 2 * area.margin
        x: (area.width - width) / 2
        y: (area.height - height) / 2
        // Its downward axis along the diagonal, from the top-left corner to the bottom-right one.
        rotation: -Math.atan2(area.width, area.height) * 180 / Math.PI
        gradient: Gradient {
            GradientStop { position: area.margin / (area.diagonal + 2 * area.margin); color: area.startColor }
            GradientStop { position: 1 - area.margin / (area.diagonal + 2 * area.margin); color: area.endColor }
        }
    }
}
