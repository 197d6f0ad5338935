pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Marlow

// The banner of an unconfirmed reminder at the top of the window, above
// every page and not modal: the window stays usable and keeps its focus. A
// dimmed preview of the next one lies behind it. A tap on the card opens
// the reminder's action sheet; "关闭" only moves on to the next.
Popup {
    id: popup
    objectName: "reminderBanner"

    property ReminderBannerState banner: null
    readonly property bool hasPreview: banner !== null && banner.hasPreview
    // The pages under the banner, seen blurred through its cards.
    readonly property Item pages: ApplicationWindow.window ? ApplicationWindow.window.contentItem : null

    parent: Overlay.overlay
    modal: false
    dim: false
    focus: false
    closePolicy: Popup.NoAutoClose
    x: 10
    y: 6
    width: (parent ? parent.width : 400) - 20
    // The card grows with a text of more lines than its 126 px hold.
    height: primaryCard.height + (hasPreview ? 20 : 0)
    padding: 0
    background: null

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 220 }
    }

    Connections {
        target: popup.banner
        function onCloseRequested() { popup.close() }
    }
    onClosed: {
        if (banner)
            banner.dismiss()
        giveKeysBack()
    }

    // The banner comes without taking the keys, and Tab stays on the page:
    // F6 moves them to the banner (Tab then goes between its card and
    // "关闭"), Escape or the banner's end gives them back.
    property Item keysFrom: null
    function takeKeys() {
        const window = ApplicationWindow.window
        keysFrom = window ? window.activeFocusItem : null
        cardButton.forceActiveFocus(Qt.TabFocusReason)
    }
    function giveKeysBack() {
        const from = keysFrom
        keysFrom = null
        if (from && from.visible && from.enabled && !takenByAnotherPopup())
            from.forceActiveFocus(Qt.TabFocusReason)
    }
    // A dialog or sheet opened meanwhile (the action sheet the card opened
    // while the banner fades) keeps the keys it took.
    function takenByAnotherPopup() {
        const window = ApplicationWindow.window
        const holder = window ? window.activeFocusItem : null
        let inOverlay = false
        for (let item = holder; item; item = item.parent) {
            if (item === popup.contentItem)
                return false
            if (item === Overlay.overlay)
                inOverlay = true
        }
        return inOverlay
    }
    Shortcut {
        sequence: "F6"
        enabled: popup.opened && !cardButton.activeFocus
        onActivated: popup.takeKeys()
    }

    component Card: Rectangle {
        id: card
        property bool primary: true
        property string text
        property string meta

        radius: 18
        color: Qt.rgba(0x2B / 255, 0x2B / 255, 0x2B / 255, primary ? 0.92 : 0.82)
        border.color: Qt.rgba(1, 1, 1, 0.08)
        border.width: 1
        implicitHeight: column.implicitHeight + 28

        // Under the face: its shadow, 10 px down, and the pages blurred.
        RectangularGlow {
            z: -2
            anchors.fill: parent
            anchors.topMargin: 10
            anchors.bottomMargin: -10
            glowRadius: card.primary ? 10 : 6
            cornerRadius: card.radius + glowRadius
            color: Qt.rgba(0, 0, 0, card.primary ? 0.24 : 0.16)
        }
        ShaderEffectSource {
            id: backdrop
            visible: false
            width: card.width
            height: card.height
            sourceItem: popup.visible ? popup.pages : null
            sourceRect: {
                if (!popup.pages)
                    return Qt.rect(0, 0, 0, 0)
                const at = card.mapToItem(popup.pages, 0, 0)
                return Qt.rect(at.x, at.y, card.width, card.height)
            }
        }
        FastBlur {
            id: blurred
            visible: false
            anchors.fill: parent
            source: backdrop
            radius: 28
        }
        Rectangle {
            id: face
            visible: false
            width: card.width
            height: card.height
            radius: card.radius
        }
        // The window's own colour, which no page item draws, under the blurred pages.
        Rectangle {
            z: -1
            anchors.fill: parent
            radius: card.radius
            visible: popup.pages !== null
            color: ApplicationWindow.window ? ApplicationWindow.window.color : "transparent"
        }
        OpacityMask {
            z: -1
            anchors.fill: parent
            visible: popup.pages !== null
            source: blurred
            maskSource: face
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 14
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "提醒"
                    color: Qt.rgba(1, 1, 1, 0.52)
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                // The close button sits in the card's own slot, given by the banner.
                Item {
                    id: closeSlot
                    objectName: "bannerCloseSlot"
                    visible: card.primary
                    implicitWidth: 28
                    implicitHeight: 28
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: card.text
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: card.primary ? 17 : 16
                font.weight: Font.DemiBold
                maximumLineCount: card.primary ? 4 : 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                lineHeight: 1.28
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: card.meta !== ""
                text: card.meta
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.56)
                font.pixelSize: 12
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    // The view names items inside its content; nothing needs the assignment deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        Card {
            objectName: "bannerPreview"
            visible: popup.hasPreview
            primary: false
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            y: 18
            height: primaryCard.height
            opacity: 0.55
            scale: 0.985
            transformOrigin: Item.Top
            text: popup.banner ? popup.banner.previewText : ""
            meta: popup.banner ? popup.banner.previewMeta : ""
        }

        Card {
            id: primaryCard
            objectName: "bannerCard"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: Math.max(126, implicitHeight)
            text: popup.banner ? popup.banner.text : ""
            meta: popup.banner ? popup.banner.meta : ""

            // A tap on the card, outside the close button.
            AbstractButton {
                id: cardButton
                anchors.fill: parent
                focusPolicy: Qt.TabFocus
                background: null
                contentItem: null
                Accessible.role: Accessible.Button
                Accessible.name: "提醒 " + primaryCard.text
                Keys.onEscapePressed: popup.giveKeysBack()
                onClicked: popup.banner.open()
            }
            FocusRing { control: cardButton }
            RoundButton {
                id: closeButton
                objectName: "bannerClose"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                width: 28
                height: 28
                padding: 0
                focusPolicy: Qt.TabFocus
                Accessible.name: "关闭"
                Keys.onEscapePressed: popup.giveKeysBack()
                background: Rectangle {
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.12)
                    FocusRing { control: closeButton }
                }
                contentItem: MaterialIcon {
                    name: "close"
                    size: 18
                    color: "white"
                }
                onClicked: popup.banner.dismiss()
            }
        }
    }
}
