import QtQuick
import QtQuick.Templates as T
import Marlow

// Where the keyboard's focus is, while the control has it from a key: a ring
// just outside the background it is put in, or, put straight in a tool button
// with `round`, a circle inside it (the style's own sign for a focused tool
// button is the grey it shows on hover too, and hardly shows on the bars).
// Put straight in a button of the style's, `target: button.background` rings
// that background (a round or filled button's, which shows no focus of its own).
Rectangle {
    property T.Control control: parent as T.Control
    property bool round: false
    // What it rings: the background it is put in, or a sibling.
    property Item target: parent
    // The rounded background it rings, whose corners it follows.
    readonly property Rectangle shape: target as Rectangle

    objectName: "focusRing"
    anchors.fill: round ? undefined : target
    anchors.margins: -3
    anchors.centerIn: round ? parent : undefined
    width: round ? Math.min(parent.width, parent.height) - 4 : undefined
    height: round ? width : undefined
    radius: round ? width / 2 : (shape ? shape.radius + 3 : 3)
    color: "transparent"
    border.width: 2
    border.color: Theme.brand
    visible: control !== null && control.visualFocus
}
