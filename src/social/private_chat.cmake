# The private chat: its conversation state and model, the records the social
# pages read, the report dialog, the dialogs of the chat and the friends list,
# the run's social environment, and the views.
target_sources(marlow_social PRIVATE
  social/chat_page_state.h social/chat_page_state.cpp
  social/private_chat_files.h social/private_chat_files.cpp
  social/private_message_model.h social/private_message_model.cpp
  social/report_dialog.h social/report_dialog.cpp
  social/social_dialogs.h social/social_dialogs.cpp
  social/social_page_environment.h social/social_page_environment.cpp social/social_page_setup.h
  social/social_records.h social/social_records.cpp
  social/social_routes.h social/social_routes.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  social/ChatPage.qml
  social/ChatImageDialog.qml
  social/FullTextDialog.qml
  social/MessageActionSheet.qml
  social/PrivateMessageBubble.qml
  social/ReportDialog.qml
)
