import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Marlow

// "选择文字" and "完整内容": a message's text, selectable with the Chinese
// selection menu, with "复制全部" and "关闭".
Dialog {
    id: dialog
    objectName: "chatTextDialog"

    property string text
    property int textSize: 14
    signal copyAllRequested(string text)

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (parent ? parent.width : 520) - 48)

    // A plain fill: the elevated default is drawn by a shader, which not every scene graph backend has.
    background: Rectangle {
        color: dialog.Material.dialogColor
        radius: 4
    }

    // Its ids are used outside it; made at once, it still replaces the style's item.
    contentItem: ScrollView { // qmllint disable deferred-property-id
        id: scroller
        clip: true
        contentWidth: availableWidth
        // As tall as the text, up to what the window leaves; longer texts scroll.
        implicitHeight: Math.min(textView.implicitHeight, (dialog.parent ? dialog.parent.height : 600) - 240)
        // The style's bars lie over the text even when clear and take a left
        // press there: none across (the text wraps), one down only while it scrolls.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff

        TextEdit {
            id: textView
            objectName: "chatTextDialogText"
            width: scroller.availableWidth
            text: dialog.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            // Read-only turns it off; Shift and the arrows select here too.
            selectByKeyboard: true
            persistentSelection: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: dialog.textSize
            color: dialog.Material.foreground
            selectionColor: Theme.brand
            Accessible.role: Accessible.StaticText
            Accessible.name: dialog.text

            SelectionMenu {}
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "copyAllButton"
            text: "复制全部"
            flat: true
            Accessible.name: text
            onClicked: {
                dialog.copyAllRequested(dialog.text)
                dialog.close()
            }
        }
        Button {
            objectName: "closeTextDialogButton"
            text: "关闭"
            flat: true
            Accessible.name: text
            onClicked: dialog.close()
        }
    }
}
