pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The fixed guide to what the assistant understands, in the colour of the
// user's theme.
Page {
    id: page
    objectName: "userGuidePage"
    title: "点我成精"

    property PageEnvironment appState: null

    UserGuidePageState {
        id: guide
        environment: page.appState
    }

    header: PageAppBar {
        title: page.title
        fill: guide.pageColor
        onBackRequested: guide.goBack()
    }

    readonly property var sections: [
        { icon: "waving_hand", title: "欢迎使用Tessel",
          body: "它可以帮您记录内容、整理事项、设置提醒、管理文件，也可以与密友交流、分享文件和协作提醒。" },
        { icon: "rocket_launch", title: "快速上手",
          body: "1. 让助理保存一段文字，直接输入点击发送就行\n例：现在心情不好......\n    新疆的风景美啦！\n\n2. 想查保存过的内容，直接输入关键词\n例：心情 结果：现在心情不好......\n    新疆 结果：新疆的风景美啦！\n " },
        { icon: "save", title: "使用保存与查询",
          body: "• 保存内容\n  例：保存 周五下午三点交季度报表\n\n• 查询最近24小时保存的内容\n  例：查询\n\n• 按关键词查询保存的内容\n  例：查询 报表\n\n• 按时间范围查询保存的内容\n  例：查询 3天以来\n  例：查询 1月以来\n  例：查询 2026年1月1日-2026年3月19日\n\n• 注意：查询只查通过“保存”记下来的内容。\n " },
        { icon: "notifications_active", title: "设置提醒",
          body: "例：明天上午9点提醒我开会\n例：每天早上8点提醒我吃药\n也可以将提醒事项时同提醒好友\n " },
        { icon: "attach_file", title: "图片与文件",
          body: "• 可以上传图片和文件到对话里，也可以在“文件管理”上传、下载、分享图片和文件\n " },
        { icon: "people", title: "好友与留言墙",
          body: "• 在这里与好友交流、传送图片、文件，在留言墙写下你此刻的心情......\n " },
        { icon: "help_outline", title: "常见问答",
          body: "Q：我想随手记一句话，怎么说？\nA：直接输入“保存 内容”，或“内容”\n\nQ：我想把昨天保存过的内容找出来，怎么说？\nA：可以输入“查询 3天以来”或“查询 关键词”。\n\nQ：我只输入一个词，比如“火锅”，算查询吗？\nA：不算。只有“查询 ...”才是保存内容查询。\n\nQ：换设备后数据还在吗？\nA：在，数据保存在云端账号里。\n " }
    ]

    // Opened, the guide takes the keys at once: nothing before it would.
    StackView.onActivated: reader.forceActiveFocus()

    // Nothing in the guide takes the keyboard, so its scrolling area does:
    // Tab stops here after the back arrow, and the arrows, the page keys,
    // Home and End scroll it.
    Control {
        id: reader
        objectName: "userGuideReader"
        anchors.fill: parent
        padding: 0
        focus: true
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Pane
        Accessible.name: page.title

        Keys.onPressed: (event) => {
            const wanted = guide.scrolledByKey(event.key, scroller.contentY, scroller.height,
                                               scroller.contentHeight)
            if (wanted === undefined)
                return
            scroller.contentY = wanted
            event.accepted = true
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
                width: Math.min(scroller.width - 2 * Theme.spacing, 720)
                spacing: 20

                Repeater {
                    model: page.sections
                    delegate: Pane {
                        id: card
                        required property var modelData
                        Layout.fillWidth: true
                        Material.elevation: 2
                        padding: Theme.spacing

                        ColumnLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            spacing: 12
                            RowLayout {
                                spacing: 12
                                MaterialIcon {
                                    name: card.modelData.icon
                                    size: 28
                                    color: guide.pageColor
                                }
                                Label {
                                    text: card.modelData.title
                                    textFormat: Text.PlainText
                                    color: guide.pageColor
                                    font.pixelSize: 20
                                    font.bold: true
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.body
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 15
                                lineHeight: 1.6
                            }
                        }
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 20
                    Layout.bottomMargin: 20
                    text: "先试一句：保存 今天把这页看懂了"
                    color: guide.pageColor
                    font.pixelSize: 18
                    font.bold: true
                }
            }
        }

        // Above the text, which scrolls under the area's edges; inside them,
        // as the area meets the bar and the window.
        FocusRing {
            control: reader
            anchors.margins: 3
        }
    }
}
