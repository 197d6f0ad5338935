pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Marlow

// The Chinese cut / copy / paste / select-all menu of the text control it is
// put in (a TextField, a TextArea or a read-only TextEdit); it opens on a right
// click or a press and hold, above the selection when there is room.
Item {
    id: menu

    property Item target: parent
    // false: the menu opens only when its owner calls open() (a bubble that
    // gives the right click and the long press a meaning of its own).
    property bool opensItself: true
    readonly property bool opened: menuPopup !== null && menuPopup.opened
    // Made at its first opening: a field or a bubble never asked for its menu
    // makes none of it (the style's popup draws its shadow in a layer).
    property Popup menuPopup: null

    // The handlers sit on the text control itself: a left-button handler on
    // an item laid over the control keeps a real mouse press from focusing it.
    TapHandler {
        parent: menu.target
        enabled: menu.opensItself
        acceptedButtons: Qt.RightButton
        onTapped: menu.open()
    }
    TapHandler {
        parent: menu.target
        enabled: menu.opensItself
        acceptedButtons: Qt.LeftButton
        onLongPressed: menu.open()
    }

    // The target is a TextInput (TextField) or a TextEdit (TextArea): no
    // common type has these members, so they are looked up by name.
    // qmllint disable type
    function open() {
        if (!target || !target.Window.window)
            return
        const password = target.echoMode !== undefined && target.echoMode !== TextInput.Normal
        const buttons = SelectionMenuRules.buttons(target.length, target.selectionStart, target.selectionEnd,
                                                   target.readOnly, password, target.canPaste)
        if (buttons.length === 0) {
            close()
            return
        }
        if (!menuPopup)
            menuPopup = popupComponent.createObject(menu) as Popup
        const popup = menuPopup
        popup.buttons = buttons
        // Caret rectangles are in the text's own frame, inside the padding.
        const first = target.positionToRectangle(target.selectionStart)
        const last = target.positionToRectangle(target.selectionEnd)
        const region = target.mapToItem(null, target.leftPadding || 0, target.topPadding || 0,
                                        target.width, target.height)
        const endpoints = target.selectionStart === target.selectionEnd
                ? [Qt.point(first.x, first.y + first.height)]
                : [Qt.point(first.x, first.y + first.height), Qt.point(last.x, last.y + last.height)]
        const midpoint = Qt.point((first.x + last.x) / 2, (first.y + last.y + last.height) / 2)
        // The buttons' row is laid out now, so the menu's size is known.
        popup.contentItem.forceLayout()
        const window = target.Window.window
        const position = SelectionMenuRules.position(region, first.height, midpoint, endpoints,
                                                     Qt.size(popup.implicitWidth, popup.implicitHeight),
                                                     Qt.rect(0, 0, window.width, window.height))
        popup.x = position.x
        popup.y = position.y
        popup.open()
    }

    function run(action) {
        switch (action) {
        case "cut": target.cut(); break
        case "copy": target.copy(); break
        case "paste": target.paste(); break
        case "selectAll": target.selectAll(); break
        }
        close()
        if (action === "selectAll")
            open()
    }
    // qmllint enable type

    function close() {
        if (menuPopup)
            menuPopup.close()
    }

    Component {
        id: popupComponent

        Popup {
            id: popup
            objectName: "selectionMenuPopup"

            property var buttons: []

            // Over the whole window, as the menu item's window gives it.
            parent: menu.Overlay.overlay
            padding: 0
            margins: 0

            contentItem: Row {
                Repeater {
                    model: popup.buttons
                    delegate: Button {
                        required property var modelData
                        required property int index

                        objectName: "selectionMenuButton"
                        flat: true
                        // Keeps the field's focus, and with it its selection.
                        focusPolicy: Qt.NoFocus
                        text: modelData.label
                        Accessible.name: text
                        leftPadding: index === 0 ? 14.5 : 9.5
                        rightPadding: index === popup.buttons.length - 1 ? 14.5 : 9.5
                        topInset: 0
                        bottomInset: 0
                        onClicked: menu.run(modelData.action)
                    }
                }
            }
        }
    }
}
