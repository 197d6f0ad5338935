import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The least a sign-in window of this toolkit draws: a drawer, two fields and a button.
ApplicationWindow {
    width: 1100
    height: 760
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
