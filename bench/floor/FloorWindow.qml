import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The least a sign-in window of this toolkit draws: a drawer, two fields and a button.
ApplicationWindow {
    // Sized by the client's rule, so both draw as much on every screen.
    width: Math.min(1100, Math.max(320, Screen.desktopAvailableWidth - 16))
    height: Math.min(760, Math.max(400, Screen.desktopAvailableHeight - 48))
    visible: true
    title: "marlow"

    Drawer {
        width: 280
        height: parent.height
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: 360

        TextField {
            Layout.fillWidth: true
            placeholderText: "用户名"
        }
        TextField {
            Layout.fillWidth: true
            placeholderText: "密码"
            echoMode: TextInput.Password
        }
        Button {
            Layout.fillWidth: true
            text: "登录"
        }
    }
}
