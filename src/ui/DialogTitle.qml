import QtQuick
import QtQuick.Controls

// A dialog's header as the style draws its title (bold 16 px, 24 px in, one
// line, elided), but as typed: the style's own header reads the title as
// rich text, and a title may hold a name the user or the server gave. The
// dialog's own background shows behind it.
Label {
    padding: 24
    bottomPadding: 0
    visible: text !== ""
    textFormat: Text.PlainText
    elide: Text.ElideRight
    font.bold: true
    font.pixelSize: 16
}
