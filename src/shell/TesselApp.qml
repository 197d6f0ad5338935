import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

ApplicationWindow {
    id: window

    required property TesselAppState appState

    title: "marlow"
    // Within the screen's free room, frame and title bar aside: a small or
    // scaled screen (a laptop at 150 %) would otherwise hold the message
    // field and the bottom tabs out of reach.
    readonly property int roomWidth: Math.max(320, Screen.desktopAvailableWidth - 16)
    readonly property int roomHeight: Math.max(400, Screen.desktopAvailableHeight - 48)
    width: Math.min(1100, roomWidth)
    height: Math.min(760, roomHeight)
    minimumWidth: Math.min(420, roomWidth)
    minimumHeight: Math.min(560, roomHeight)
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

    // Mirrors the root's route stack; every page gets the root state.
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: progressPage

        function withRoot(properties) {
            return Object.assign({ appState: window.appState }, properties)
        }
    }

    Connections {
        target: window.appState.navigator
        function onPushRequested(source, properties) { navigator.push(source, navigator.withRoot(properties)) }
        function onReplaceRequested(source, properties) { navigator.replace(source, navigator.withRoot(properties)) }
        // The first page takes the progress page's place at once: fading in
        // from a spinner only keeps the user waiting.
        function onResetRequested(source, properties) {
            const leavingProgress = navigator.depth === 1 && navigator.currentItem
                && navigator.currentItem.objectName === "progressPage"
            navigator.replace(null, source, navigator.withRoot(properties),
                              leavingProgress ? StackView.Immediate : StackView.ReplaceTransition)
        }
        function onPopRequested() { navigator.pop() }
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

    // Above the dialogs and their dimming: a message is often about the dialog
    // open. Over a bottom sheet it floats above the sheet, off its buttons.
    MessageBar {
        id: messageBar
        readonly property Popup sheet: OpenSheets.top as Popup
        readonly property real coveredBelow: sheet ? Math.max(0, parent.height - sheet.y) : 0
        parent: Overlay.overlay
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + Math.min(coveredBelow, parent.height - height - 32)
        z: 1000
        queue: window.appState.messageBar
    }

    // Tab past a page's foot scrolls the page to what took the focus.
    FocusInView { window: window }
    // Tab leaves a multi-line field; Enter presses the focused button.
    DesktopKeys { window: window }

    Component.onCompleted: window.appState.watchWindow(window)
}
