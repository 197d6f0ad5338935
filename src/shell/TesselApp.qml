import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

ApplicationWindow {
    id: window

    required property TesselAppState appState

    title: "marlow"
    width: 1100
    height: 760
    minimumWidth: 420
    minimumHeight: 560
    visible: true

    Material.theme: appState.darkMode ? Material.Dark : Material.Light
    Material.primary: appState.colorScheme.primary
    Material.accent: appState.colorScheme.primary
    Material.background: appState.colorScheme.surface
    Material.foreground: appState.colorScheme.onSurface

    background: Rectangle {
        color: window.appState.colorScheme.surface
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: progressPage
    }

    Component {
        id: progressPage
        Item {
            objectName: "progressPage"
            BusyIndicator {
                anchors.centerIn: parent
                running: true
                Accessible.name: "加载中"
            }
        }
    }

    Component {
        id: mainPage
        MainPage { appState: window.appState }
    }

    Component {
        id: loginPage
        LoginPage {}
    }

    function showFirstPage() {
        switch (appState.firstPage) {
        case TesselAppState.Main:
            navigator.replace(null, mainPage);
            break;
        case TesselAppState.Login:
            navigator.replace(null, loginPage);
            break;
        default:
            break;
        }
    }

    Connections {
        target: window.appState
        function onFirstPageChanged() { window.showFirstPage() }
    }

    Component.onCompleted: showFirstPage()
}
