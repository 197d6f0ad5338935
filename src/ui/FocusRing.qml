import QtQuick
import QtQuick.Templates as T
import Marlow

// Where the keyboard's focus is, for a control with a background of its own
// (the style's own backgrounds show it themselves): a ring just outside the
// background it is put in, while the control has the focus from a key.
Rectangle {
    property T.Control control: null
    // The rounded background it is put in, whose corners it follows.
    readonly property Rectangle shape: parent as Rectangle

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    radius: shape ? shape.radius + 3 : 3
    color: "transparent"
    border.width: 2
    border.color: Theme.brand
    visible: control !== null && control.visualFocus
}
