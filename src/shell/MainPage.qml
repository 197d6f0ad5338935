import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// The signed-in main page; its drawer and pages arrive with the main page work.
Page {
    id: page
    objectName: "mainPage"

    required property TesselAppState appState
    property bool reportedReady: false

    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: "marlow"
            font.pixelSize: 18
            color: page.appState.colorScheme.onPrimary
        }
        background: Rectangle { color: page.appState.colorScheme.primary }
    }

    Label {
        anchors.centerIn: parent
        text: page.appState.loggedInUsername
        textFormat: Text.PlainText
        font.pixelSize: 20
    }

    // The first frame of the page is what lets the root hand on held payloads.
    Connections {
        target: page.Window.window
        enabled: !page.reportedReady
        function onFrameSwapped() {
            page.reportedReady = true
            page.appState.onMainPageReady()
        }
    }

    Component.onDestruction: {
        if (reportedReady)
            appState.onMainPageDisposed()
    }
}
