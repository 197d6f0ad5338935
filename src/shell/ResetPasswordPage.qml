import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The reset of a forgotten password with a code sent to the bound address.
Page {
    id: page
    objectName: "resetPasswordPage"
    title: "找回密码"

    property PageEnvironment appState: null

    // The keys go to the first field, as on the sign-in page.
    StackView.onActivated: emailField.forceActiveFocus()

    ResetPasswordPageState {
        id: form
        environment: page.appState
    }

    background: DiagonalGradient {
        startColor: "#F5F7FF"
        endColor: "#E8EDFF"
    }

    header: PageAppBar {
        title: page.title
        onBackRequested: form.goBack()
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
                    text: "通过邮箱重置密码"
                    color: Theme.brand
                    font.pixelSize: 24
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "请输入绑定邮箱，完成验证码校验后设置新密码"
                    color: Theme.placeholderText
                }
                FormTextField {
                    id: emailField
                    objectName: "email_field"
                    Layout.fillWidth: true
                    label: "绑定邮箱"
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
                        label: "邮箱验证码"
                        iconName: "verified_user"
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
                    objectName: "new_password_field"
                    Layout.fillWidth: true
                    label: "新密码"
                    hidden: form.newPasswordHidden
                    errorText: form.fieldErrors["new_password_field"] ?? ""
                    onToggleRequested: form.newPasswordHidden = !form.newPasswordHidden
                    onTextChanged: form.newPassword = text
                }
                PasswordField {
                    objectName: "confirm_password_field"
                    Layout.fillWidth: true
                    label: "确认新密码"
                    iconName: "lock_reset"
                    hidden: form.confirmationHidden
                    errorText: form.fieldErrors["confirm_password_field"] ?? ""
                    onToggleRequested: form.confirmationHidden = !form.confirmationHidden
                    onTextChanged: form.confirmation = text
                }
                FormButton {
                    objectName: "reset_button"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: "重置密码"
                    busy: form.busy
                    ringSize: 22
                    onClicked: form.submit()
                }
            }
        }
    }
}
