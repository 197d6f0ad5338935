# Pictures and files sent to the assistant.
target_sources(marlow_chat PRIVATE chat/chat_attachments.h chat/chat_attachments.cpp)
qt_target_qml_sources(marlow_qml QML_FILES chat/AttachmentDescriptionDialog.qml)
