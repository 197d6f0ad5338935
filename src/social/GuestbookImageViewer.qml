import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// A note's pictures over the whole window, one per page from the tapped one
// on, each zoomable up to three times its covering scale; the counter shows
// with two pictures or more; the round button at the bottom right downloads.
Popup {
    id: viewer
    objectName: "guestbookImageViewer"

    property GuestbookImageViewerState dialog: null

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: Item {}

    Connections {
        target: viewer.dialog
        function onCloseRequested() { viewer.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    onOpened: pager.forceActiveFocus()

    ImagePager {
        id: pager
        anchors.fill: parent
        sources: viewer.dialog ? viewer.dialog.sources : []
        currentIndex: viewer.dialog ? viewer.dialog.startIndex : 0
        title: viewer.dialog && viewer.dialog.showsCounter ? counterText : ""
        maximumCoverZoom: 3
        closeAtRight: true
        onCloseRequested: viewer.close()

        bottomActions: [
            Item { Layout.fillWidth: true },
            RoundButton {
                id: viewerDownloadButton
                FocusRing { target: viewerDownloadButton.background }
                objectName: "viewerDownloadButton"
                Layout.rightMargin: 16
                implicitWidth: 56
                implicitHeight: 56
                Accessible.name: "下载"
                Material.background: Qt.rgba(1, 1, 1, 0.2)
                contentItem: MaterialIcon { name: "download"; color: "white" }
                onClicked: if (viewer.dialog) viewer.dialog.download()
            }
        ]
    }
}
