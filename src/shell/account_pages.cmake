# The account pages: registration, the password pages, settings, theme,
# chat background, the assistant's look, the user guide and the profile.
target_sources(marlow_shell PRIVATE
  shell/account_forms.h shell/account_forms.cpp
  shell/account_page_state.h shell/account_page_state.cpp
  shell/color_picker_dialog.h shell/color_picker_dialog.cpp
  shell/password_forms.h shell/password_forms.cpp
  shell/picture_pages.h shell/picture_pages.cpp
  shell/profile_page_state.h shell/profile_page_state.cpp
  shell/settings_page_state.h shell/settings_page_state.cpp
  shell/theme_selection_page_state.h shell/theme_selection_page_state.cpp
  shell/user_guide_page_state.h shell/user_guide_page_state.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  shell/AIAvatarPage.qml
  shell/AvatarSourceDialog.qml
  shell/ChatBackgroundPage.qml
  shell/ColorPickerDialog.qml
  shell/ChangePasswordPage.qml
  shell/CodeButton.qml
  shell/DeleteAccountDialog.qml
  shell/FormButton.qml
  shell/PageAppBar.qml
  shell/PasswordField.qml
  shell/ProfilePage.qml
  shell/RegisterPage.qml
  shell/ResetPasswordPage.qml
  shell/SettingsRow.qml
  shell/ThemeSelectionPage.qml
  shell/UserGuidePage.qml
)
