import QtQuick
import Marlow

// Not a dialog: it has a state but nothing to open or close.
Item {
    property DialogState dialogState: null
}
