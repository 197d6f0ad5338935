import QtQuick
import QtQuick.Dialogs
import Marlow

// The file or folder dialog for one FilePickerDialogState: files are opened
// in a dialog of our own, one or several (Qt 6.4's own takes one only, and
// when the folder changes on disk its choice moves to another file); Qt's
// dialogs save under a name and choose a folder. Accepting hands the chosen
// paths to the state; cancelling dismisses it.
Item {
    id: root
    objectName: "filePickerDialog"

    property FilePickerDialogState picker: null
    readonly property bool folderMode: picker !== null && picker.mode === FilePickerDialogState.Folder
    readonly property bool chooserMode: picker !== null && picker.chooser !== null
    readonly property bool opened: fileDialog.visible || folderDialog.visible || chooserDialog.visible
    property bool finished: false

    signal closed()

    function open() {
        if (picker && picker.hasFolder) {
            fileDialog.currentFolder = picker.folder
            folderDialog.currentFolder = picker.folder
        }
        if (picker && picker.hasSelectedFile)
            fileDialog.selectedFile = picker.selectedFile
        if (chooserMode)
            chooserDialog.open()
        else if (folderMode)
            folderDialog.open()
        else
            fileDialog.open()
    }

    function endChosen() {
        if (finished)
            return
        finished = true
        if (picker)
            picker.acceptChosen()
        closed()
    }

    function end(urls) {
        if (finished)
            return
        finished = true
        if (picker) {
            if (urls.length > 0)
                picker.accept(urls, folderMode ? folderDialog.currentFolder : fileDialog.currentFolder)
            else
                picker.dismiss()
        }
        closed()
    }

    Connections {
        target: root.picker
        function onCloseRequested() {
            fileDialog.close()
            folderDialog.close()
            chooserDialog.close()
            root.end([])
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        title: root.picker ? root.picker.title : ""
        fileMode: FileDialog.SaveFile
        nameFilters: root.picker ? root.picker.nameFilters : []
        acceptLabel: root.picker ? root.picker.acceptLabel : "打开"
        // Replacing a file is asked by the caller, the same way on every desktop.
        // (Qt 6.4's type description leaves the options out.)
        // qmllint disable type property
        options: FileDialog.DontConfirmOverwrite
        // qmllint enable type property
        onAccepted: root.end([selectedFile])
        onRejected: root.end([])

        // A save dialog keeps the name it was given or last took as the user
        // goes from folder to folder, and can save there at once.
        property string keptName: ""
        onSelectedFileChanged: {
            if (!root.picker)
                return
            const name = root.picker.fileNameOf(selectedFile, currentFolder)
            if (name !== "")
                keptName = name
        }
        onCurrentFolderChanged: {
            if (visible && root.picker)
                root.picker.keepSaveName(root.Window.window, keptName)
        }
        onVisibleChanged: if (visible && root.picker) root.picker.saveOnReturn(root.Window.window)
    }

    FileChooserDialog {
        id: chooserDialog
        chooser: root.picker ? root.picker.chooser : null
        title: root.picker ? root.picker.title : ""
        acceptLabel: root.picker ? root.picker.acceptLabel : "打开"
        onAccepted: root.endChosen()
        onClosed: root.end([])
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: root.picker ? root.picker.title : ""
        // Qt 6.4 selects the first subfolder of the folder shown, and none in a
        // folder without subfolders (so "打开" cannot be pressed there). The
        // folder shown is the choice until the user picks one of its subfolders.
        onCurrentFolderChanged: selectedFolder = currentFolder
        onAccepted: root.end([selectedFolder])
        onRejected: root.end([])
    }
}
