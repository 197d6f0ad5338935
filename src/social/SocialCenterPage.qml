import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// "朋友": the social side of the client. For now it holds the friends list.
Page {
    id: page
    objectName: "socialCenterPage"

    property PageEnvironment appState: null

    background: Rectangle { color: Theme.socialBackground }

    header: ToolBar {
        implicitHeight: 56
        background: DiagonalGradient {
            startColor: friends.friendsState.gradientStart
            endColor: friends.friendsState.gradientEnd
        }

        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "返回"
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
            onClicked: if (page.appState) page.appState.navigator.pop()
        }
        Label {
            anchors.centerIn: parent
            text: "朋友"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    FriendsPage {
        id: friends
        anchors.fill: parent
        appState: page.appState
    }
}
