import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The signed-in user's password change.
Page {
    id: page
    objectName: "changePasswordPage"
    title: "修改密码"

    property PageEnvironment appState: null

    // The keys go to the first field, as on the sign-in page.
    StackView.onActivated: oldPasswordField.forceActiveFocus()

    ChangePasswordPageState {
        id: form
        environment: page.appState
    }

    header: PageAppBar {
        title: page.title
        fill: Theme.warning
        onBackRequested: form.goBack()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: fields.implicitHeight + 2 * Theme.spacing
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: fields
            x: Math.max(Theme.spacing, (scroller.width - width) / 2)
            y: Theme.spacing
            width: Math.min(scroller.width - 2 * Theme.spacing, 560)
            spacing: Theme.spacing

            PasswordField {
                id: oldPasswordField
                objectName: "old_password_field"
                Layout.fillWidth: true
                label: "旧密码"
                hidden: form.oldPasswordHidden
                errorText: form.fieldErrors["old_password_field"] ?? ""
                onToggleRequested: form.oldPasswordHidden = !form.oldPasswordHidden
                onTextChanged: form.oldPassword = text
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
                hidden: form.confirmationHidden
                errorText: form.fieldErrors["confirm_password_field"] ?? ""
                onToggleRequested: form.confirmationHidden = !form.confirmationHidden
                onTextChanged: form.confirmation = text
            }
            FormButton {
                objectName: "change_password_button"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "确认修改"
                fill: Theme.warning
                busy: form.busy
                ringSize: 20
                onClicked: form.submit()
            }
        }
    }
}
