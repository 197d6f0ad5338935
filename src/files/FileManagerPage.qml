pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The user's files on the server: statistics, search and category chips
// scrolling above one card per file, a selection mode for downloading
// several, and the progress of a running transfer.
Page {
    id: page
    objectName: "fileManagerPage"

    // The root hands every page its environment under this name.
    property PageEnvironment appState: null

    readonly property color pageColor: fileState.pageColor

    FileManagerPageState {
        id: fileState
        environment: page.appState
        window: page.Window.window
    }

    // As the bar's "取消选择" does, from wherever the keys are on the page.
    // A dialog or sheet over the page takes Escape first.
    Shortcut {
        sequence: "Escape"
        enabled: fileState.selectionMode && page.visible
        onActivated: fileState.goBack()
    }

    header: ToolBar {
        Material.background: page.pageColor
        Material.foreground: "white"

        RowLayout {
            anchors.fill: parent
            spacing: 0

            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: fileState.selectionMode ? "leaveSelectionButton" : "backButton"
                Accessible.name: fileState.selectionMode ? "取消选择" : "返回"
                contentItem: MaterialIcon {
                    name: fileState.selectionMode ? "close" : "arrow_back"
                    color: "white"
                }
                onClicked: fileState.goBack()
            }
            Label {
                objectName: "fileManagerTitle"
                Layout.fillWidth: true
                text: fileState.title
                textFormat: Text.PlainText
                font.pixelSize: 20
                elide: Text.ElideRight
            }
            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: "selectModeButton"
                visible: !fileState.selectionMode
                Accessible.name: "选择文件"
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                contentItem: MaterialIcon { name: "checklist"; color: "white" }
                onClicked: fileState.setSelectionMode(true)
            }
            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: "refreshButton"
                visible: !fileState.selectionMode
                Accessible.name: "刷新"
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                contentItem: MaterialIcon { name: "refresh"; color: "white" }
                onClicked: fileState.reload()
            }
            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: "downloadSelectedButton"
                visible: fileState.selectionMode && fileState.selectedCount > 0
                Accessible.name: "下载选中文件"
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                contentItem: MaterialIcon { name: "file_download"; color: "white" }
                onClicked: fileState.downloadSelected()
            }
            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: "selectAllButton"
                visible: fileState.selectionMode
                Accessible.name: "全选/取消全选"
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                contentItem: MaterialIcon { name: "select_all"; color: "white" }
                onClicked: fileState.selectAll()
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: fileState.showsSpinner
        visible: running
        Accessible.name: "加载中"
    }

    // One column scrolls: statistics, search and chips above the rows, so a
    // short window still shows the files. Only the rows in view and near it
    // are made: a store of hundreds of files would otherwise make them all.
    ListView {
        id: fileList
        objectName: "fileList"
        anchors.fill: parent
        visible: !fileState.showsSpinner
        clip: true
        spacing: 8
        model: fileState.files
        // No current row: the list would keep one made and move an unseen
        // marker after it as the rows above are measured, drawing every frame.
        currentIndex: -1

        // The control Tab reaches comes into view.
        readonly property Item keysAt: Window.activeFocusItem
        onKeysAtChanged: {
            let up = keysAt
            while (up && up.parent !== contentItem)
                up = up.parent
            if (!up)
                return
            const top = keysAt.mapToItem(contentItem, 0, 0).y
            const bottom = top + keysAt.height
            if (top < contentY)
                contentY = top
            else if (bottom > contentY + height)
                contentY = bottom - height
        }

        // Above the first row, 8 from it, in the list's content so that it
        // moves with the rows: not the list's header, which Qt 6.4 makes
        // before the repeaters in it are ready.
        topMargin: headerColumn.implicitHeight + 8

        ColumnLayout {
            id: headerColumn
            objectName: "fileListHeader"
            parent: fileList.contentItem
            width: fileList.width
            y: fileList.originY - fileList.topMargin
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                spacing: 8
                Repeater {
                    model: [
                        { title: "文件总数", icon: "bar_chart", color: "#E91E63", value: fileState.totalFilesText },
                        { title: "存储空间", icon: "storage", color: "#2196F3", value: fileState.storageText },
                        { title: "今日上传", icon: "cloud_upload", color: "#4CAF50", value: fileState.todayUploadsText }
                    ]
                    delegate: Item {
                        id: card
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredHeight: 104
                        DiagonalGradient {
                            anchors.fill: parent
                            startColor: card.modelData.color
                            endColor: Qt.rgba(startColor.r, startColor.g, startColor.b, 0.7)
                        }
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            MaterialIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: card.modelData.icon
                                color: "white"
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: card.modelData.title
                                textFormat: Text.PlainText
                                color: "white"
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: card.modelData.value
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 20
                                font.bold: true
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                spacing: 8
                TextField {
                    objectName: "fileSearchField"
                    Layout.fillWidth: true
                    placeholderText: "搜索文件名或描述..."
                    Accessible.name: placeholderText
                    text: fileState.searchText
                    leftPadding: 36
                    onTextEdited: fileState.searchText = text
                    MaterialIcon {
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 20
                        color: Theme.placeholderText
                    }
                }
                Button {
                    id: uploadButton
                    FocusRing { target: uploadButton.background }
                    objectName: "uploadButton"
                    text: "上传"
                    Accessible.name: text
                    highlighted: true
                    Material.accent: page.pageColor
                    onClicked: fileState.uploadFiles()
                }
            }

            ListView {
                id: categoryChips
                objectName: "categoryChips"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.preferredHeight: 40
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: fileState.categories

                SidewaysWheel { flickable: categoryChips }

                delegate: Button {
                    id: chip
                    required property string modelData
                    objectName: "chip_" + modelData
                    text: modelData
                    Accessible.name: modelData
                    readonly property bool chosen: fileState.category === modelData
                    checkable: true
                    checked: chosen
                    flat: true
                    onClicked: fileState.category = modelData
                    background: Rectangle {
                        implicitHeight: 32
                        radius: 16
                        color: chip.chosen ? page.pageColor : "transparent"
                        border.color: chip.chosen ? page.pageColor : Theme.divider
                        FocusRing { control: chip }
                    }
                    contentItem: Label {
                        text: chip.text
                        textFormat: Text.PlainText
                        color: chip.chosen ? "white" : page.Material.foreground
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        delegate: ItemDelegate {
            focusPolicy: Qt.TabFocus
            id: row
            required property int index
            required property string name
            required property string sizeText
            required property string createdText
            required property string iconName
            required property bool isImage
            required property bool isVideo
            required property string thumbnailUrl
            required property bool hasId
            required property bool selected

            width: ListView.view.width - 24
            x: 12
            height: 128
            objectName: "fileRow_" + index
            Accessible.name: name
            background: Rectangle {
                radius: Theme.cardRadius
                color: row.selected ? Qt.rgba(page.pageColor.r, page.pageColor.g, page.pageColor.b, 0.1)
                                    : page.Material.background
                border.color: Theme.divider
                FocusRing { control: row }
            }
            onClicked: fileState.activate(index)

            // The thumbnail's id is used only inside the row, made with it.
            // qmllint disable deferred-property-id
            contentItem: RowLayout {
                spacing: 12

                CheckBox {
                    objectName: "fileCheck_" + row.index
                    visible: fileState.selectionMode
                    enabled: row.hasId
                    checked: row.selected
                    Accessible.name: "选择 " + row.name
                    onToggled: fileState.toggleSelected(row.index)
                }
                Rectangle {
                    visible: !fileState.selectionMode
                    Layout.preferredWidth: 112
                    Layout.preferredHeight: 112
                    radius: 4
                    color: Theme.divider
                    clip: true

                    Image {
                        id: thumbnail
                        anchors.fill: parent
                        visible: row.thumbnailUrl !== "" && status === Image.Ready
                        source: row.thumbnailUrl
                        sourceSize.width: 224
                        sourceSize.height: 224
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    ProgressRing {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        running: row.isImage && thumbnail.status === Image.Loading
                        visible: running
                    }
                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: thumbnail.status !== Image.Ready && thumbnail.status !== Image.Loading
                        name: row.isImage ? "image" : (row.isVideo && row.thumbnailUrl !== "" ? "videocam" : row.iconName)
                        size: 32
                        color: page.pageColor
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: row.isVideo && thumbnail.status === Image.Ready
                        color: Qt.rgba(0, 0, 0, 0.26)
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "play_circle_outline"
                            size: 32
                            color: "white"
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        font.weight: Font.Medium
                        elide: Text.ElideMiddle
                    }
                    Label {
                        text: row.sizeText
                        textFormat: Text.PlainText
                        color: Theme.placeholderText
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.createdText
                        textFormat: Text.PlainText
                        color: Theme.placeholderText
                        elide: Text.ElideRight
                    }
                }
                ColumnLayout {
                    visible: !fileState.selectionMode
                    spacing: 0
                    ToolButton {
                        FocusRing { round: true }
                        objectName: "shareButton_" + row.index
                        Layout.preferredHeight: 40
                        enabled: row.hasId
                        Accessible.name: "分享给好友 " + row.name
                        ToolTip.visible: hovered
                        ToolTip.text: "分享给好友"
                        contentItem: MaterialIcon { name: "share"; color: page.pageColor }
                        onClicked: fileState.shareToFriend(row.index)
                    }
                    ToolButton {
                        FocusRing { round: true }
                        objectName: "downloadButton_" + row.index
                        Layout.preferredHeight: 40
                        enabled: row.hasId
                        Accessible.name: "下载 " + row.name
                        contentItem: MaterialIcon { name: "file_download"; color: Theme.positive }
                        onClicked: fileState.downloadFile(row.index)
                    }
                    ToolButton {
                        FocusRing { round: true }
                        objectName: "deleteButton_" + row.index
                        Layout.preferredHeight: 40
                        enabled: row.hasId
                        Accessible.name: "删除 " + row.name
                        contentItem: MaterialIcon { name: "delete"; color: Theme.danger }
                        onClicked: fileState.deleteFile(row.index)
                    }
                }
            }
        }

        // In the rows' place when no file passes the filter, 48 below the header.
        Column {
            objectName: "noFilesPlaceholder"
            parent: fileList.contentItem
            visible: fileList.count === 0
            y: fileList.originY + 48 - 8
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "folder_open"
                size: 80
                color: Theme.placeholderIcon
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "还没有文件"
                color: Theme.placeholderText
                font.pixelSize: 16
            }
        }
    }
}
