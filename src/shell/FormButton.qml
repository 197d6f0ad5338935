import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// A form's main button: filled, white bold text (after an icon when it has
// one), and a white ring in the text's place while its request runs (it
// cannot be pressed meanwhile). An outlined one has a border and text of the
// fill's colour instead.
Button {
    id: button

    property bool busy: false
    property color fill: Theme.brand
    property int ringSize: 24
    property string iconName: ""
    property bool outlined: false
    readonly property color ink: outlined ? fill : "white"

    implicitHeight: 50
    enabled: !busy
    Accessible.name: text
    topInset: 0
    bottomInset: 0
    background: Rectangle {
        radius: 12
        color: button.outlined ? "transparent" : button.fill
        border.color: button.outlined ? button.fill : "transparent"
        opacity: button.down ? 0.85 : 1
        FocusRing { control: button; border.color: button.fill }
    }
    contentItem: Item {
        RowLayout {
            anchors.centerIn: parent
            visible: !button.busy
            spacing: 8
            MaterialIcon {
                visible: button.iconName !== ""
                name: button.iconName
                size: 20
                color: button.ink
            }
            Label {
                text: button.text
                textFormat: Text.PlainText
                color: button.ink
                font.pixelSize: 16
                font.bold: true
            }
        }
        ProgressRing {
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: button.ringSize
            height: button.ringSize
            Material.accent: button.ink
            Accessible.name: "处理中"
        }
    }
}
