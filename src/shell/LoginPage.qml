import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The sign-in page: user name and password on a card over the brand gradient.
Page {
    id: page
    objectName: "loginPage"
    title: "登录"

    property TesselAppState appState: null

    // A desktop user types the name at once; nothing else on the page asks for keys first.
    StackView.onActivated: usernameField.forceActiveFocus()

    LoginPageState {
        id: loginState
        appState: page.appState
    }

    background: DiagonalGradient {
        startColor: Theme.brand
        endColor: Theme.brandDeep
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 4 * Theme.spacing)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            anchors.centerIn: parent
            width: Math.min(scroller.width - 3 * Theme.spacing, 420)
            spacing: 0

            NumberAnimation on opacity {
                from: 0
                to: 1
                duration: 800
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
            }

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 100
                Layout.preferredHeight: 100
                radius: 25
                color: "white"
                Accessible.role: Accessible.Graphic
                Accessible.name: "marlow"

                MaterialIcon {
                    anchors.centerIn: parent
                    name: "smart_toy"
                    size: 60
                    color: Theme.brand
                }
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                text: "marlow"
                color: "white"
                font.pixelSize: 32
                font.bold: true
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: "对话记录、提醒计划、密友协作"
                color: Qt.rgba(1, 1, 1, 0.94)
                font.pixelSize: 16
            }

            Pane {
                Layout.fillWidth: true
                Layout.topMargin: 40
                padding: 24
                Material.theme: Material.Light
                background: Rectangle {
                    radius: Theme.cardRadius
                    color: "white"
                }

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: Theme.spacing

                    FormTextField {
                        id: usernameField
                        objectName: "username_field"
                        Layout.fillWidth: true
                        label: "用户名"
                        iconName: "person"
                        inputMethodHints: Qt.ImhNoPredictiveText
                        onTextChanged: loginState.username = text
                    }

                    FormTextField {
                        id: passwordField
                        objectName: "password_field"
                        Layout.fillWidth: true
                        label: "密码"
                        iconName: "lock"
                        echoMode: loginState.passwordHidden ? TextInput.Password : TextInput.Normal
                        onTextChanged: loginState.password = text
                        trailing: ToolButton {
                            FocusRing { round: true }
                            objectName: "password_visibility_button"
                            // A Tab stop of its own; a click leaves the focus in the field.
                            focusPolicy: Qt.TabFocus
                            Accessible.name: loginState.passwordHidden ? "显示密码" : "隐藏密码"
                            contentItem: MaterialIcon {
                                name: loginState.passwordHidden ? "visibility" : "visibility_off"
                                size: 22
                                color: passwordField.placeholderTextColor
                            }
                            onClicked: loginState.togglePasswordHidden()
                        }
                    }

                    Button {
                        id: loginButton
                        objectName: "login_button"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 50
                        Layout.topMargin: 8
                        text: "登录"
                        enabled: !loginState.busy
                        Accessible.name: text
                        topInset: 0
                        bottomInset: 0
                        background: Rectangle {
                            radius: 12
                            color: Theme.brand
                            opacity: loginButton.down ? 0.85 : 1
                            FocusRing { control: loginButton }
                        }
                        contentItem: Item {
                            Label {
                                anchors.centerIn: parent
                                visible: !loginState.busy
                                text: loginButton.text
                                color: "white"
                                font.pixelSize: 16
                                font.bold: true
                            }
                            ProgressRing {
                                anchors.centerIn: parent
                                visible: loginState.busy
                                running: loginState.busy
                                width: 24
                                height: 24
                                Material.accent: "white"
                                Accessible.name: "登录中"
                            }
                        }
                        onClicked: loginState.login()
                    }

                    Button {
                        Layout.alignment: Qt.AlignRight
                        flat: true
                        text: "找回密码"
                        Accessible.name: text
                        Material.foreground: Theme.brand
                        onClicked: loginState.openResetPassword()
                    }

                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 0

                        Label {
                            text: "还没有账号？"
                            color: Theme.placeholderText
                        }
                        Button {
                            flat: true
                            text: "立即注册"
                            Accessible.name: text
                            Material.foreground: Theme.brand
                            onClicked: loginState.openRegister()
                        }
                    }
                }
            }
        }
    }
}
