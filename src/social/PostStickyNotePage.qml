pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// "发布便签": the note's text on its colour, the mood, the colour, who may
// see it, and up to three pictures that upload as soon as they are picked.
Page {
    id: page
    objectName: "postStickyNotePage"

    property PageEnvironment appState: null
    property double ownerId: 0
    readonly property alias composer: composer

    // Opened to write a note: the keys go into its text at once.
    StackView.onActivated: noteText.forceActiveFocus()

    PostStickyNotePageState {
        id: composer
        ownerId: page.ownerId
        environment: page.appState
    }

    header: ToolBar {
        implicitHeight: 56
        Material.foreground: "white"
        background: Rectangle { color: Theme.composer }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: "backButton"
                Accessible.name: "返回"
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: composer.goBack()
            }
            Label {
                Layout.fillWidth: true
                text: "发布便签"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: "publishButton"
                visible: !composer.posting
                enabled: composer.canPost
                text: "发布"
                Accessible.name: text
                Material.foreground: "white"
                onClicked: composer.postNote()
            }
            ProgressRing {
                visible: composer.posting
                running: visible
                Layout.rightMargin: 12
                implicitWidth: 28
                implicitHeight: 28
                Material.accent: "white"
                Accessible.name: "发布中"
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: composer.configLoading
        visible: running
        Accessible.name: "加载中"
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        visible: !composer.configLoading
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth - 32
            x: 16
            spacing: 12

            Item { implicitHeight: 4 }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 200
                radius: 8
                color: composer.color
                ScrollingTextArea {
                    anchors.fill: parent
                    anchors.margins: 4
                    // The counter sits under the last line, not over it.
                    anchors.bottomMargin: 24
                    field: noteText

                    TextArea {
                        id: noteText
                        objectName: "noteTextField"
                        placeholderText: "写下你的心情..."
                        Accessible.name: "写下你的心情..."
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        // On the note's own light colour in every look.
                        color: Theme.nearBlack
                        placeholderTextColor: Theme.placeholderText
                        background: Item {}
                        text: composer.text
                        onTextChanged: if (composer.text !== text && limiter.fits(text)) composer.text = text
                        TextLimiter { id: limiter; limit: composer.textLimit }
                        SelectionMenu {}
                    }
                }
                Label {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    text: limiter.counterText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.placeholderText
                }
            }

            SectionTitle { text: "选择心情" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: composer.moodTags
                    delegate: AbstractButton {
                        id: moodChip
                        required property var modelData
                        readonly property bool chosen: composer.mood === moodChip.modelData.key
                        objectName: "moodChip_" + moodChip.modelData.key
                        implicitHeight: 34
                        implicitWidth: contentItem.implicitWidth + 20
                        Accessible.name: moodChip.modelData.label
                        background: Rectangle {
                            radius: 17
                            color: moodChip.chosen ? Qt.rgba(0.4, 0.49, 0.92, 0.15) : Theme.socialBackground
                            border.color: moodChip.chosen ? Theme.composer : Theme.divider
                            FocusRing { control: moodChip }
                        }
                        contentItem: Row {
                            spacing: 4
                            leftPadding: 10
                            Label { text: moodChip.modelData.emoji; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
                            Label {
                                text: moodChip.modelData.label
                                textFormat: Text.PlainText
                                font.bold: moodChip.chosen
                                anchors.verticalCenter: parent.verticalCenter
                                color: Theme.nearBlack
                            }
                        }
                        onClicked: composer.tapMood(moodChip.modelData.key)
                    }
                }
            }

            SectionTitle { text: "选择颜色" }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: composer.bgColors
                    delegate: AbstractButton {
                        id: swatch
                        required property string modelData
                        objectName: "colorSwatch"
                        width: 50
                        height: 50
                        Accessible.name: "颜色 " + swatch.modelData
                        background: Rectangle {
                            radius: 25
                            color: swatch.modelData
                            border.width: composer.color === swatch.modelData ? 2 : 1
                            border.color: composer.color === swatch.modelData ? "black" : Theme.divider
                            FocusRing { control: swatch }
                        }
                        contentItem: MaterialIcon {
                            name: "check"
                            visible: composer.color === swatch.modelData
                            color: "black"
                        }
                        onClicked: composer.chooseColor(swatch.modelData)
                    }
                }
            }

            SectionTitle { text: "可见范围" }
            Repeater {
                model: [
                    { value: "all_friends", label: "全世界可见", icon: "public" },
                    { value: "specific_friends", label: "指定好友可见", icon: "group" },
                    { value: "private", label: "仅自己可见", icon: "lock" }
                ]
                delegate: ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    id: option
                    required property var modelData
                    readonly property bool chosen: composer.visibility === option.modelData.value
                    objectName: "visibility_" + option.modelData.value
                    Layout.fillWidth: true
                    Accessible.name: option.modelData.label
                    contentItem: RowLayout {
                        spacing: 12
                        MaterialIcon {
                            name: option.modelData.icon
                            color: option.chosen ? Theme.composer : Theme.placeholderText
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: option.modelData.label
                                textFormat: Text.PlainText
                                font.bold: option.chosen
                                color: option.chosen ? Theme.composer : Material.foreground
                            }
                            Label {
                                objectName: "visibilityDescription"
                                Layout.fillWidth: true
                                text: option.modelData.value === "all_friends" ? "所有人都可以看到这条便签"
                                      : option.modelData.value === "private" ? "只有你自己可以看到这条便签"
                                      : composer.specificDescription
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Theme.placeholderText
                            }
                        }
                        MaterialIcon { name: "check_circle"; visible: option.chosen; color: Theme.composer }
                    }
                    onClicked: composer.chooseVisibility(option.modelData.value)
                }
            }

            SectionTitle { text: "添加图片（最多3张）" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                visible: composer.pictures.count > 0
                Repeater {
                    model: composer.pictures
                    delegate: Item {
                        id: thumb
                        required property int index
                        required property string source
                        required property bool uploading
                        objectName: "pictureThumb"
                        width: 100
                        height: 100
                        Image {
                            anchors.fill: parent
                            source: thumb.source
                            asynchronous: true
                            fillMode: Image.PreserveAspectCrop
                            sourceSize.width: 100
                            sourceSize.height: 100
                        }
                        RoundButton {
                            id: removePictureButton
                            FocusRing { target: removePictureButton.background }
                            objectName: "removePictureButton"
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 2
                            implicitWidth: 26
                            implicitHeight: 26
                            padding: 0
                            Accessible.name: "移除图片"
                            Material.background: Qt.rgba(0, 0, 0, 0.55)
                            contentItem: MaterialIcon { name: "close"; color: "white"; size: 16 }
                            onClicked: composer.removePicture(thumb.index)
                        }
                        Rectangle {
                            objectName: "uploadOverlay"
                            anchors.fill: parent
                            visible: thumb.uploading
                            color: Qt.rgba(0, 0, 0, 0.55)
                            radius: 8
                            // Covers the close button too.
                            MouseArea { anchors.fill: parent }
                            ProgressRing {
                                anchors.centerIn: parent
                                running: parent.visible
                                implicitWidth: 28
                                implicitHeight: 28
                                Material.accent: "white"
                            }
                        }
                    }
                }
            }
            ItemDelegate {
                id: addPictureTile
                focusPolicy: Qt.TabFocus
                objectName: "addPictureTile"
                Layout.fillWidth: true
                implicitHeight: 100
                visible: composer.canAddPicture
                Accessible.name: composer.addPictureText
                background: Rectangle {
                    radius: 8
                    color: Theme.socialBackground
                    border.color: Theme.divider
                    FocusRing { control: addPictureTile }
                }
                contentItem: ColumnLayout {
                    spacing: 4
                    MaterialIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "add_photo_alternate"
                        size: 32
                        color: Theme.placeholderText
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: composer.addPictureText
                        textFormat: Text.PlainText
                        color: Theme.placeholderText
                    }
                }
                onClicked: composer.addPictures()
            }
            Item { implicitHeight: 24 }
        }
    }

    // On the page, in the look's own text colour.
    component SectionTitle: Label {
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.bold: true
    }
}
