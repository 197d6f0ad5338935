import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// A form's main button: filled, white bold text, and a white ring in the
// text's place while its request runs (it cannot be pressed meanwhile).
Button {
    id: button

    property bool busy: false
    property color fill: Theme.brand
    property int ringSize: 24

    implicitHeight: 50
    enabled: !busy
    Accessible.name: text
    topInset: 0
    bottomInset: 0
    background: Rectangle {
        radius: 12
        color: button.fill
        opacity: button.down ? 0.85 : 1
        FocusRing { control: button; border.color: button.fill }
    }
    contentItem: Item {
        Label {
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
            font.bold: true
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: button.ringSize
            height: button.ringSize
            Material.accent: "white"
            Accessible.name: "处理中"
        }
    }
}
