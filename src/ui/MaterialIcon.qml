import QtQuick
import Marlow

// One icon of the Material icon font, by its name ("person", "menu", ...).
Text {
    property string name
    property real size: 24

    font.family: Theme.iconFont
    font.pixelSize: size
    text: Theme.icon(name)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
