import QtQuick
import QtQuick.Controls
import Marlow

// The window's floating message bar: shows the queue's current message.
Rectangle {
    id: bar
    objectName: "messageBar"

    property MessageBarQueue queue: null
    readonly property bool showing: queue !== null && queue.showing
    property string shownText

    implicitHeight: label.implicitHeight + 28
    radius: Theme.messageBarRadius
    color: !queue || queue.tone === MessageBarQueue.Normal ? Theme.messageBarNormal
         : queue.tone === MessageBarQueue.Success ? Theme.messageBarSuccess
         : queue.tone === MessageBarQueue.Warning ? Theme.messageBarWarning : Theme.messageBarError
    opacity: showing ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }

    Accessible.role: Accessible.AlertMessage
    Accessible.name: shownText

    // The text stays while the bar fades out.
    Connections {
        target: bar.queue
        function onCurrentChanged() {
            if (bar.queue.showing)
                bar.shownText = bar.queue.text
        }
    }

    Label {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        text: bar.shownText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 14
    }
}
