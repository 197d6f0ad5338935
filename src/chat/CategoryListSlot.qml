import QtQuick
import QtQuick.Controls

// Where a reply's category list goes. Until the lists are built, the reply's
// own text stands in, as it does while a list loads.
Item {
    id: slot
    objectName: "categoryListSlot"

    property string category
    property string text
    property bool emptyWithAdd: false
    property color textColor: "black"
    property real maximumWidth: 280

    implicitWidth: Math.min(label.implicitWidth, maximumWidth)
    implicitHeight: label.implicitHeight

    Label {
        id: label
        width: slot.width
        text: slot.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: slot.textColor
        font.pixelSize: 15
    }
}
