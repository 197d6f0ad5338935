import QtQuick
import QtQuick.Shapes

// A rectangle shaded from its top-left corner to its bottom-right one.
Shape {
    id: shape

    property color startColor
    property color endColor

    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: shape.width
            y2: shape.height
            GradientStop { position: 0; color: shape.startColor }
            GradientStop { position: 1; color: shape.endColor }
        }
        startX: 0
        startY: 0
        PathLine { x: shape.width; y: 0 }
        PathLine { x: shape.width; y: shape.height }
        PathLine { x: 0; y: shape.height }
        PathLine { x: 0; y: 0 }
    }
}
