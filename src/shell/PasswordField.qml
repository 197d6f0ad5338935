import QtQuick
import QtQuick.Controls
import Marlow

// A password field with its eye button; the page's state keeps the hide flag.
FormTextField {
    id: field

    property bool hidden: true
    signal toggleRequested()

    iconName: "lock"
    echoMode: hidden ? TextInput.Password : TextInput.Normal
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
    trailing: ToolButton {
        FocusRing { round: true }
        // A Tab stop of its own; a click leaves the focus in the field.
        focusPolicy: Qt.TabFocus
        Accessible.name: field.hidden ? "显示密码" : "隐藏密码"
        contentItem: MaterialIcon {
            name: field.hidden ? "visibility" : "visibility_off"
            size: 22
            color: field.placeholderTextColor
        }
        onClicked: field.toggleRequested()
    }
}
