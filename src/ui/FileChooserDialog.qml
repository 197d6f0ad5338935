pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The dialog for opening files, one or several: the folder's location (typed
// into, or Ctrl+L), up and home, the type filter, the folder's list with a
// check on each file chosen, and what is chosen. A click on a folder goes
// in, on a file chooses it or leaves it (one file of a single dialog stays,
// another replaces it); Space or Enter does the same on the current row,
// Backspace goes up. With several, Shift and a click choose the files from
// the current row to the one clicked, Ctrl+A every file shown. Escape or
// "取消" closes it without a choice.
Dialog {
    id: dialog
    objectName: "fileChooserDialog"

    property FileChooserModel chooser: null
    property string acceptLabel: "打开"

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(640, parent ? parent.width - 48 : 640)
    height: Math.min(560, parent ? parent.height - 48 : 560)
    modal: true
    // A click beside a dialog this large is a slip more often than a wish to close it.
    closePolicy: Popup.CloseOnEscape
    padding: 16
    topPadding: 8

    onOpened: entries.forceActiveFocus()

    Connections {
        target: dialog.chooser
        function onFolderChanged() {
            location.text = dialog.chooser.folder
            entries.currentIndex = 0
        }
    }

    Shortcut {
        sequence: "Ctrl+L"
        enabled: dialog.opened
        onActivated: {
            location.forceActiveFocus()
            location.selectAll()
        }
    }

    header: Label {
        objectName: "fileChooserTitle"
        text: dialog.title
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        padding: 20
        bottomPadding: 4
    }

    component IconButton: ToolButton {
        id: iconButton
        FocusRing { round: true }
        property string iconName
        // A click leaves the keys where they were (the list, most often).
        focusPolicy: Qt.TabFocus
        Accessible.name: text
        display: AbstractButton.IconOnly
        ToolTip.visible: hovered
        ToolTip.text: text
        contentItem: MaterialIcon {
            name: iconButton.iconName
            size: 22
            color: iconButton.enabled ? iconButton.Material.foreground : iconButton.Material.hintTextColor
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            IconButton {
                objectName: "fileChooserUp"
                text: "上一级"
                iconName: "arrow_upward"
                enabled: dialog.chooser !== null && dialog.chooser.canGoUp
                onClicked: entries.goUp()
            }
            IconButton {
                objectName: "fileChooserHome"
                text: "主文件夹"
                iconName: "home"
                onClicked: if (dialog.chooser) dialog.chooser.goHome()
            }
            TextField {
                id: location
                objectName: "fileChooserLocation"
                Layout.fillWidth: true
                text: dialog.chooser ? dialog.chooser.folder : ""
                placeholderText: "输入位置"
                Accessible.name: "位置"
                selectByMouse: true
                inputMethodHints: Qt.ImhNoPredictiveText
                onAccepted: {
                    if (!dialog.chooser)
                        return
                    if (dialog.chooser.goTo(text))
                        dialog.accept()
                    else if (dialog.chooser.problem === "")
                        text = dialog.chooser.folder
                }
            }
        }

        Label {
            objectName: "fileChooserProblem"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.chooser ? dialog.chooser.problem : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.messageBarError
        }

        ComboBox {
            objectName: "fileChooserFilter"
            Layout.fillWidth: true
            visible: dialog.chooser !== null && dialog.chooser.filters.length > 1
            model: dialog.chooser ? dialog.chooser.filters : []
            currentIndex: dialog.chooser ? dialog.chooser.filterIndex : 0
            Accessible.name: "文件类型"
            onActivated: (index) => dialog.chooser.filterIndex = index
        }

        Frame {
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 0

            ListView {
                id: entries
                objectName: "fileChooserList"
                anchors.fill: parent
                clip: true
                model: dialog.chooser
                keyNavigationEnabled: true
                highlightMoveDuration: 0
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                // When a click last opened a folder: the second click of a
                // double click on a folder lands on a row of the folder it
                // opened, and is not a click of its own.
                property double enteredAt: 0
                readonly property int pageRows: Math.max(1, Math.floor(height / 48) - 1)
                Accessible.role: Accessible.List
                Accessible.name: "文件列表"
                ScrollBar.vertical: ScrollBar {}

                function goUp() {
                    const left = dialog.chooser.goUp()
                    if (left >= 0)
                        currentIndex = left
                }

                Keys.onPressed: (event) => {
                    if (!dialog.chooser)
                        return
                    if ((event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && currentIndex >= 0) {
                        dialog.chooser.activate(currentIndex)
                        event.accepted = true
                    } else if (event.key === Qt.Key_Home || event.key === Qt.Key_End
                               || event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                        const last = count - 1
                        const next = event.key === Qt.Key_Home ? 0
                                   : event.key === Qt.Key_End ? last
                                   : event.key === Qt.Key_PageUp ? currentIndex - pageRows
                                   : currentIndex + pageRows
                        currentIndex = Math.max(0, Math.min(last, next))
                        event.accepted = true
                    } else if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)
                               && !dialog.chooser.single) {
                        dialog.chooser.chooseRange(0, count - 1)
                        event.accepted = true
                    } else if (event.key === Qt.Key_Backspace
                               || (event.key === Qt.Key_Up && (event.modifiers & Qt.AltModifier))) {
                        goUp()
                        event.accepted = true
                    }
                }

                delegate: ItemDelegate {
                    id: entry
                    required property int index
                    required property string name
                    required property bool isFolder
                    required property bool chosen
                    required property string detail

                    width: ListView.view.width
                    // The list holds the keyboard's place; a row is only clicked.
                    focusPolicy: Qt.NoFocus
                    highlighted: ListView.isCurrentItem && entries.activeFocus
                    text: name
                    Accessible.name: name
                    Accessible.checkable: !isFolder
                    Accessible.checked: chosen
                    // Qt 6.4's type description gives the style hints as a bare QObject.
                    // qmllint disable type
                    function justEntered() {
                        return Date.now() - entries.enteredAt < Qt.styleHints.mouseDoubleClickInterval
                    }
                    // qmllint enable type
                    onClicked: {
                        if (justEntered() || rangeTapped)
                            return
                        entries.currentIndex = index
                        entries.forceActiveFocus()
                        if (isFolder)
                            entries.enteredAt = Date.now()
                        dialog.chooser.activate(index)
                    }
                    // With Shift: the files from the current row to this one. The
                    // handler has the release before the row, whose click of the
                    // same release then does nothing.
                    property bool rangeTapped: false
                    TapHandler {
                        acceptedModifiers: Qt.ShiftModifier
                        onTapped: {
                            const from = entries.currentIndex
                            entries.currentIndex = entry.index
                            entries.forceActiveFocus()
                            dialog.chooser.chooseRange(from < 0 ? entry.index : from, entry.index)
                            entry.rangeTapped = true
                            Qt.callLater(() => entry.rangeTapped = false)
                        }
                    }
                    // On a file: chosen, and the dialog opens what is chosen.
                    onDoubleClicked: {
                        if (justEntered() || isFolder)
                            return
                        dialog.chooser.choose(index)
                        dialog.accept()
                    }

                    contentItem: RowLayout {
                        spacing: 12
                        MaterialIcon {
                            name: entry.isFolder ? "folder" : entry.chosen ? "check_circle" : "insert_drive_file"
                            size: 22
                            color: entry.isFolder || entry.chosen ? entry.Material.accent : entry.Material.hintTextColor
                        }
                        Label {
                            Layout.fillWidth: true
                            text: entry.name
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.weight: entry.chosen ? Font.DemiBold : Font.Normal
                        }
                        Label {
                            visible: text !== ""
                            text: entry.detail
                            textFormat: Text.PlainText
                            color: entry.Material.hintTextColor
                        }
                    }
                }

                Label {
                    anchors.centerIn: parent
                    visible: entries.count === 0
                    text: "此文件夹中没有可选的文件"
                    color: Material.hintTextColor
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8

        Label {
            objectName: "fileChooserCount"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            text: dialog.chooser ? dialog.chooser.chosenText : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Button {
            objectName: "fileChooserCancel"
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: dialog.reject()
        }
        Button {
            id: fileChooserAccept
            FocusRing { target: fileChooserAccept.background }
            objectName: "fileChooserAccept"
            Layout.rightMargin: 12
            text: dialog.acceptLabel
            highlighted: true
            enabled: dialog.chooser !== null && dialog.chooser.chosenCount > 0
            Accessible.name: text
            onClicked: dialog.accept()
        }
    }
}
