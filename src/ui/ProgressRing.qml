import QtQuick
import QtQuick.Controls

// A running ring drawn at the size it is given: the style's own draws inside
// a padding of 6 on every side, so a ring of 24 came out 12 across.
BusyIndicator {
    padding: 0
}
