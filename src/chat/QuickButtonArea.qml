import QtQuick

// Where the quick-button row goes; empty until the row is built.
Item {
    objectName: "quickButtonArea"
    implicitHeight: 0
}
