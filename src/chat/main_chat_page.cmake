# The assistant chat page: its state, the conversation's list model, the
# seams of its later parts, and the page with its message bubbles.
target_sources(marlow_chat PRIVATE
  chat/chat_message_model.h chat/chat_message_model.cpp
  chat/chat_page_parts.h chat/chat_page_parts.cpp
  chat/main_chat_page_state.h chat/main_chat_page_state.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  chat/MainChatPage.qml
  chat/MessageBubble.qml
  chat/ChatTextDialog.qml
  chat/ChatIcon.qml
)
