import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The share dialog: what is shared as its heading, then how to keep it.
// One file: "另存为…" and, unless it is a program, "用默认应用打开";
// several: "保存到文件夹…". "取消", Escape or a click outside does nothing.
Dialog {
    id: dialog
    objectName: "shareDialog"

    property ShareDialogState share: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 360, 420)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 8
    topPadding: 4

    Connections {
        target: dialog.share
        function onCloseRequested() { dialog.close() }
    }
    onClosed: if (share) share.dismiss()

    component Choice: ItemDelegate {
        focusPolicy: Qt.TabFocus
        id: choice
        property string iconName
        Layout.fillWidth: true
        Accessible.name: text
        contentItem: RowLayout {
            spacing: 16
            MaterialIcon {
                name: choice.iconName
                color: Material.accent
            }
            Label {
                Layout.fillWidth: true
                text: choice.text
                textFormat: Text.PlainText
                font.pixelSize: 16
            }
        }
    }

    header: Label {
        objectName: "shareHeading"
        text: dialog.share ? dialog.share.text : ""
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        padding: 20
        bottomPadding: 8
    }

    contentItem: ColumnLayout {
        spacing: 0

        Choice {
            objectName: "shareSaveAsButton"
            visible: dialog.share !== null && dialog.share.single
            text: "另存为…"
            iconName: "save"
            onClicked: dialog.share.saveAs()
        }
        Choice {
            objectName: "shareOpenButton"
            visible: dialog.share !== null && dialog.share.canOpen
            text: "用默认应用打开"
            iconName: "open_in_new"
            onClicked: dialog.share.open()
        }
        Choice {
            objectName: "shareFolderButton"
            visible: dialog.share !== null && !dialog.share.single
            text: "保存到文件夹…"
            iconName: "folder"
            onClicked: dialog.share.saveToFolder()
        }
        Button {
            objectName: "shareCancelButton"
            Layout.alignment: Qt.AlignRight
            text: "取消"
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
    }
}
