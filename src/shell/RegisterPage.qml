import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// Registration with an e-mail code, on the sign-in page's gradient.
Page {
    id: page
    objectName: "registerPage"
    title: "注册账号"

    property PageEnvironment appState: null

    // The keys go to the first field, as on the sign-in page.
    StackView.onActivated: usernameField.forceActiveFocus()

    RegisterPageState {
        id: form
        environment: page.appState
    }

    background: DiagonalGradient {
        startColor: Theme.brand
        endColor: Theme.brandDeep
    }

    header: ToolBar {
        Material.foreground: "white"
        background: Item {}
        Row {
            anchors.verticalCenter: parent.verticalCenter
            ToolButton {
                FocusRing { round: true; border.color: "white" }
                objectName: "backButton"
                Accessible.name: "返回"
                contentItem: MaterialIcon {
                    name: "arrow_back"
                    color: "white"
                }
                onClicked: form.goBack()
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: page.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.implicitHeight + 4 * Theme.spacing)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Pane {
            id: card
            anchors.centerIn: parent
            width: Math.min(scroller.width - 3 * Theme.spacing, 460)
            padding: 24
            Material.theme: Material.Light
            background: Rectangle {
                radius: 20
                color: "white"
            }

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.spacing

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "创建新账号"
                    color: Theme.brand
                    font.pixelSize: 24
                    font.bold: true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "请填写以下信息完成注册"
                    color: Theme.placeholderText
                    font.pixelSize: 14
                }
                FormTextField {
                    id: usernameField
                    objectName: "username_field"
                    Layout.fillWidth: true
                    label: "用户名 *"
                    iconName: "person"
                    errorText: form.fieldErrors["username_field"] ?? ""
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextChanged: form.username = text
                }
                FormTextField {
                    objectName: "email_field"
                    Layout.fillWidth: true
                    label: "邮箱 *"
                    iconName: "email"
                    errorText: form.fieldErrors["email_field"] ?? ""
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText
                    onTextChanged: form.email = text
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    FormTextField {
                        objectName: "code_field"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        label: "验证码 *"
                        iconName: "shield"
                        maximumLength: 6
                        errorText: form.fieldErrors["code_field"] ?? ""
                        inputMethodHints: Qt.ImhDigitsOnly
                        onTextChanged: form.code = text
                    }
                    CodeButton {
                        objectName: "send_code_button"
                        Layout.alignment: Qt.AlignTop
                        text: form.codeButtonText
                        enabled: form.codeButtonEnabled
                        onClicked: form.sendCode()
                    }
                }
                PasswordField {
                    objectName: "password_field"
                    Layout.fillWidth: true
                    label: "密码 *"
                    hidden: form.passwordHidden
                    errorText: form.fieldErrors["password_field"] ?? ""
                    onToggleRequested: form.passwordHidden = !form.passwordHidden
                    onTextChanged: form.password = text
                }
                PasswordField {
                    objectName: "confirm_password_field"
                    Layout.fillWidth: true
                    label: "确认密码 *"
                    hidden: form.confirmationHidden
                    errorText: form.fieldErrors["confirm_password_field"] ?? ""
                    onToggleRequested: form.confirmationHidden = !form.confirmationHidden
                    onTextChanged: form.confirmation = text
                }
                FormButton {
                    objectName: "register_button"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: "注册"
                    busy: form.busy
                    onClicked: form.submit()
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "注册即表示同意用户协议和隐私政策"
                    color: Theme.placeholderText
                    font.pixelSize: 12
                }
            }
        }
    }
}
