# The sign-in page and the main page with its drawer and placeholder pages.
target_sources(marlow_shell PRIVATE
  shell/login_page_state.h shell/login_page_state.cpp
  shell/main_page_parts.h shell/main_page_parts.cpp
  shell/main_page_state.h shell/main_page_state.cpp
  shell/page_routes.h shell/page_routes.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  shell/LoginPage.qml
  shell/MainPage.qml
  shell/ComingSoonPage.qml
  shell/PlansPage.qml
  shell/RemindersPage.qml
  shell/SettingsPage.qml
)
