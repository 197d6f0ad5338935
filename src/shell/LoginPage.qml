import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The sign-in page; its form arrives with the sign-in work.
Page {
    objectName: "loginPage"
    title: "登录"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "marlow"
            font.pixelSize: 32
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "登录"
            font.pixelSize: 18
        }
    }
}
