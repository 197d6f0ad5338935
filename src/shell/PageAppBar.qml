import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// A pushed page's bar: the back arrow and the title, white on its colour.
ToolBar {
    id: bar

    property string title
    property color fill: Theme.brand
    property alias actions: actionHolder.data
    signal backRequested()

    Material.foreground: "white"
    background: Rectangle { color: bar.fill }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ToolButton {
            FocusRing { round: true; border.color: "white" }
            objectName: "backButton"
            Accessible.name: "返回"
            contentItem: MaterialIcon {
                name: "arrow_back"
                color: "white"
            }
            onClicked: bar.backRequested()
        }
        Label {
            Layout.fillWidth: true
            text: bar.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: actionHolder
            Layout.rightMargin: 8
        }
    }
}
