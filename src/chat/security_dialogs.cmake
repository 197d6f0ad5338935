# The dialogs of a reply held back behind the user's security code.
target_sources(marlow_chat PRIVATE chat/security_dialogs.h chat/security_dialogs.cpp)
qt_target_qml_sources(marlow_qml QML_FILES chat/SecurityCodeDialog.qml)
