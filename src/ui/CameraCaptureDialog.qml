import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtMultimedia
import Marlow

// Takes one photo: the camera's preview and "拍摄", then the photo with
// "重拍" and "使用照片"; "取消" or Escape give up. No camera, or a camera
// that fails, ends the dialog with the failure.
Dialog {
    id: cameraDialog
    objectName: "cameraCaptureDialog"

    property CameraCaptureState dialog: null
    readonly property int phase: dialog ? dialog.phase : CameraCaptureState.Starting
    readonly property bool reviewing: phase === CameraCaptureState.Review
    // The loaded camera session, once a camera is listed.
    property CameraSession capture: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(640, (parent ? parent.width : 640) - 48)
    modal: true
    title: "拍照"
    closePolicy: Popup.CloseOnEscape

    // The camera's preview and its still captures. Made only once a camera is
    // listed: without one, the media backend would stand in a test pattern.
    component CameraSession: Item {
        id: session

        property bool running: false
        readonly property bool ready: stills.readyForCapture

        signal failed(string message)
        signal saved(string path)

        function shoot(path: string) {
            stills.captureToFile(path)
        }

        MediaDevices { id: inputs }

        CaptureSession {
            camera: Camera {
                cameraDevice: inputs.defaultVideoInput
                active: session.running
                onErrorOccurred: (error, errorString) => session.failed(errorString)
            }
            imageCapture: ImageCapture {
                id: stills
                onImageSaved: (requestId, path) => session.saved(path)
                onErrorOccurred: (requestId, error, message) => session.failed(message)
            }
            videoOutput: preview
        }

        VideoOutput {
            id: preview
            objectName: "cameraPreview"
            anchors.fill: parent
        }
    }

    Connections {
        target: cameraDialog.dialog
        function onCloseRequested() { cameraDialog.close() }
    }
    Connections {
        target: cameraDialog.capture
        function onFailed(message) {
            if (cameraDialog.dialog)
                cameraDialog.dialog.cameraFailed(message)
        }
        function onSaved(path) {
            if (cameraDialog.dialog)
                cameraDialog.dialog.photoSaved(path)
        }
    }
    Binding {
        target: cameraDialog.capture
        when: cameraDialog.capture !== null
        property: "running"
        value: cameraDialog.phase === CameraCaptureState.Preview
               || cameraDialog.phase === CameraCaptureState.Capturing
    }
    onOpened: if (dialog) dialog.camerasFound(devices.videoInputs.length)
    onClosed: if (dialog) dialog.dismiss()

    MediaDevices { id: devices }

    contentItem: Rectangle {
        implicitWidth: 480
        implicitHeight: width * 3 / 4
        color: "black"

        Loader {
            anchors.fill: parent
            active: cameraDialog.phase !== CameraCaptureState.Starting
                    && devices.videoInputs.length > 0
            visible: !cameraDialog.reviewing
            // Assigned as it is: an `as` cast to an inline component gives null here.
            onItemChanged: cameraDialog.capture = item
            sourceComponent: CameraSession {}
        }
        Image {
            objectName: "cameraPhoto"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            source: cameraDialog.dialog ? cameraDialog.dialog.photoUrl : ""
            visible: cameraDialog.reviewing
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "cameraCancelButton"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: cameraDialog.close()
        }
        Button {
            objectName: "cameraRetakeButton"
            text: "重拍"
            flat: true
            visible: cameraDialog.reviewing
            Accessible.name: text
            onClicked: if (cameraDialog.dialog) cameraDialog.dialog.retake()
        }
        Button {
            id: cameraShootButton
            FocusRing { target: cameraShootButton.background }
            objectName: "cameraShootButton"
            text: "拍摄"
            highlighted: true
            visible: !cameraDialog.reviewing
            enabled: cameraDialog.phase === CameraCaptureState.Preview
                     && cameraDialog.capture !== null && cameraDialog.capture.ready
            Accessible.name: text
            onClicked: {
                if (!cameraDialog.dialog || !cameraDialog.capture)
                    return
                cameraDialog.capture.shoot(cameraDialog.dialog.photoTarget)
                cameraDialog.dialog.captureStarted()
            }
        }
        Button {
            id: cameraUseButton
            FocusRing { target: cameraUseButton.background }
            objectName: "cameraUseButton"
            text: "使用照片"
            highlighted: true
            visible: cameraDialog.reviewing
            Accessible.name: text
            onClicked: if (cameraDialog.dialog) cameraDialog.dialog.usePhoto()
        }
        Item { implicitWidth: 8 }
    }
}
