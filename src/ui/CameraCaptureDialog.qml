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

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(640, (parent ? parent.width : 640) - 48)
    modal: true
    title: "拍照"
    closePolicy: Popup.CloseOnEscape

    Connections {
        target: cameraDialog.dialog
        function onCloseRequested() { cameraDialog.close() }
    }
    onOpened: if (dialog) dialog.camerasFound(devices.videoInputs.length)
    onClosed: if (dialog) dialog.dismiss()

    MediaDevices { id: devices }

    contentItem: Rectangle {
        implicitWidth: 480
        implicitHeight: width * 3 / 4
        color: "black"

        // The session is made only once a camera is known to be there: without
        // one, the media backend would stand in a test pattern of its own.
        Loader {
            id: session
            anchors.fill: parent
            active: cameraDialog.phase !== CameraCaptureState.Starting
                    && devices.videoInputs.length > 0
            visible: !cameraDialog.reviewing
            sourceComponent: Item {
                readonly property bool ready: capture.readyForCapture
                function shoot(path) { capture.captureToFile(path) }

                CaptureSession {
                    camera: Camera {
                        cameraDevice: devices.defaultVideoInput
                        active: cameraDialog.phase === CameraCaptureState.Preview
                                || cameraDialog.phase === CameraCaptureState.Capturing
                        onErrorOccurred: (error, errorString) => {
                            if (cameraDialog.dialog)
                                cameraDialog.dialog.cameraFailed(errorString)
                        }
                    }
                    imageCapture: ImageCapture {
                        id: capture
                        onImageSaved: (requestId, path) => {
                            if (cameraDialog.dialog)
                                cameraDialog.dialog.photoSaved(path)
                        }
                        onErrorOccurred: (requestId, error, message) => {
                            if (cameraDialog.dialog)
                                cameraDialog.dialog.cameraFailed(message)
                        }
                    }
                    videoOutput: preview
                }
                VideoOutput {
                    id: preview
                    objectName: "cameraPreview"
                    anchors.fill: parent
                }
            }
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
            objectName: "cameraShootButton"
            text: "拍摄"
            highlighted: true
            visible: !cameraDialog.reviewing
            enabled: cameraDialog.phase === CameraCaptureState.Preview
                     && session.item !== null && session.item.ready
            Accessible.name: text
            onClicked: {
                if (!cameraDialog.dialog || !session.item)
                    return
                session.item.shoot(cameraDialog.dialog.photoTarget)
                cameraDialog.dialog.captureStarted()
            }
        }
        Button {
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
