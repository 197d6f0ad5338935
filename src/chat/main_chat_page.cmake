# Page 0 of the main page; a stand-in until the assistant chat is built.
qt_target_qml_sources(marlow_ui QML_FILES
  chat/MainChatPage.qml
)
