# The chat's own reminders: the create and edit dialogs (also for friends),
# the list with edit and delete, and the hand-off of found reminders.
target_sources(marlow_chat PRIVATE
  chat/chat_reminder_editor.h chat/chat_reminder_editor.cpp
  chat/chat_reminder_list.h chat/chat_reminder_list.cpp
  chat/chat_reminder_flows.h chat/chat_reminder_flows.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  chat/ChatReminderDialog.qml
  chat/ChatReminderListDialog.qml
)
