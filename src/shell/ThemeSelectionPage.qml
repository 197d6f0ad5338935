pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Marlow

// The seven themes as cards; a tap saves one in the profile.
Page {
    id: page
    objectName: "themeSelectionPage"
    title: "主题设置"

    property PageEnvironment appState: null
    // The profile's theme, marked as the page opens.
    property string currentTheme: ""

    ThemeSelectionPageState {
        id: themes
        environment: page.appState
        currentTheme: page.currentTheme
    }

    header: PageAppBar {
        title: page.title
        onBackRequested: themes.goBack()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.spacing
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(Theme.spacing, (scroller.width - width) / 2)
            y: Theme.spacing
            width: Math.min(scroller.width - 2 * Theme.spacing, 640)
            spacing: 12

            Label {
                text: "选择你喜欢的主题"
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                Layout.topMargin: 8
                text: "基础主题"
                color: Theme.placeholderText
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Repeater {
                model: themes.basicThemes
                delegate: ThemeCard {}
            }
            Label {
                Layout.topMargin: 8
                text: "年轻化主题"
                color: Theme.placeholderText
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Repeater {
                model: themes.youngThemes
                delegate: ThemeCard {}
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: tip.implicitHeight + 24
                radius: 12
                color: "#FFF8E1"
                border.color: "#FFD54F"
                RowLayout {
                    id: tip
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    MaterialIcon {
                        name: "lightbulb"
                        color: "#FF8F00"
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "提示：选择的主题会立即应用到整个应用。你可以随时更改。"
                        color: "#E65100"
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    component ThemeCard: ItemDelegate {
        focusPolicy: Qt.TabFocus
        id: card

        required property var modelData
        readonly property bool marked: modelData.key === themes.selectedTheme
        readonly property color first: modelData.firstColor
        readonly property color second: modelData.secondColor
        // The words and icons on the card, and the words on the marked card.
        readonly property color ink: modelData.inkColor
        readonly property color markedText: modelData.markedTextColor

        function faded(colour: color, alpha: real): color {
            return Qt.rgba(colour.r, colour.g, colour.b, alpha)
        }

        Layout.fillWidth: true
        implicitHeight: 80
        text: modelData.title
        Accessible.name: modelData.title
        Accessible.checkable: true
        Accessible.checked: marked
        onClicked: themes.chooseTheme(modelData.key)

        background: Item {
            RectangularGlow {
                anchors.fill: parent
                anchors.topMargin: 4
                visible: card.marked
                glowRadius: 4
                cornerRadius: 12
                color: card.faded(card.first, 0.3)
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                border.width: card.marked ? 2 : 1
                border.color: card.marked ? card.first : card.faded(card.first, 0.3)
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.marked ? card.first : card.faded(card.first, 0.2) }
                    GradientStop { position: 1; color: card.marked ? card.second : card.faded(card.second, 0.15) }
                }
            }
            FocusRing { control: card }
        }
        // Its children anchor to each other by id; made at once, it still replaces the style's item.
        contentItem: Item { // qmllint disable deferred-property-id
            Rectangle {
                id: iconBox
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 48
                radius: 10
                color: card.marked ? Qt.rgba(1, 1, 1, 0.9) : card.faded(card.first, 0.1)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: card.modelData.icon
                    size: 28
                    color: card.ink
                }
            }
            Column {
                anchors.left: iconBox.right
                anchors.leftMargin: Theme.spacing
                anchors.right: check.left
                anchors.rightMargin: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Label {
                    width: parent.width
                    text: card.modelData.title
                    textFormat: Text.PlainText
                    color: card.marked ? card.markedText : card.ink
                    font.pixelSize: 16
                    font.bold: true
                }
                Label {
                    width: parent.width
                    text: card.modelData.description
                    textFormat: Text.PlainText
                    color: card.faded(card.marked ? card.markedText : card.ink, 0.7)
                    font.pixelSize: 13
                }
            }
            Rectangle {
                id: check
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: card.marked
                width: 28
                height: 28
                radius: 14
                color: "white"
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "check"
                    size: 20
                    color: card.ink
                }
            }
        }
    }
}
