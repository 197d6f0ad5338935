import QtQuick
import QtQuick.Controls
import Marlow

// The verification-code button beside the code field: "发送验证码" or the
// seconds left of its countdown.
Button {
    id: button

    implicitWidth: 120
    implicitHeight: 56
    topInset: 0
    bottomInset: 0
    Accessible.name: text
    background: Rectangle {
        radius: 12
        color: Theme.brand
        opacity: button.enabled ? (button.down ? 0.85 : 1) : 0.5
        FocusRing { control: button }
    }
    contentItem: Label {
        text: button.text
        textFormat: Text.PlainText
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
