# The root of the client with its window, its start-up, and the "/chat" route rule.
target_sources(marlow_shell PRIVATE
  shell/client_startup.h shell/client_startup.cpp
  shell/chat_route.h shell/chat_route.cpp
  shell/tessel_app_state.h shell/tessel_app_state.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES shell/TesselApp.qml)
