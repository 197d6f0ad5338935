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
    // A row to open another dialog from, as a reminder's dialog has.
    property bool withRow: false
    // Two choices, and whether the view itself starts the keys on the second.
    property bool withChoices: false
    property bool focusesSecond: false

    title: caption

    Connections {
        target: probe.dialogState
        function onCloseRequested() { probe.close() }
    }
    onClosed: if (dialogState) dialogState.dismiss()
    onOpened: if (focusesSecond) secondChoice.forceActiveFocus()

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        Label {
            width: parent.width
            text: probe.caption
            textFormat: Text.PlainText
            padding: 16
        }
        ItemDelegate {
            objectName: "probeRow"
            visible: probe.withRow
            width: parent.width
            height: 50
            hoverEnabled: true
            text: "时间"
        }
        Button { objectName: "firstChoice"; visible: probe.withChoices; text: "一" }
        Button { id: secondChoice; objectName: "secondChoice"; visible: probe.withChoices; text: "二" }
    }
}
