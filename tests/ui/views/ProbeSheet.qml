import QtQuick
import QtQuick.Controls
import Marlow

// A dialog view as a feature writes one: closes on its state's word and
// dismisses the state when closed any other way.
BottomSheet {
    id: probe
    objectName: "probeSheet"

    property DialogState dialogState: null
    property string caption

    title: caption

    Connections {
        target: probe.dialogState
        function onCloseRequested() { probe.close() }
    }
    onClosed: if (dialogState) dialogState.dismiss()

    Label {
        anchors.left: parent.left
        anchors.right: parent.right
        text: probe.caption
        textFormat: Text.PlainText
        padding: 16
    }
}
