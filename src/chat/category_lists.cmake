# The category lists of replies with their dialogs (the add-record dialog,
# the edit sheet with its text and reminder dialogs, the questions), the quick
# buttons with the management of custom categories, and the window's parts.
target_sources(marlow_chat PRIVATE
  chat/add_record_dialog.h chat/add_record_dialog.cpp
  chat/category_edit_sheet.h chat/category_edit_sheet.cpp
  chat/category_list_flows.h chat/category_list_flows.cpp
  chat/chat_dialogs.h chat/chat_dialogs.cpp
  chat/item_reminder_dialog.h chat/item_reminder_dialog.cpp
  chat/quick_button_dialogs.h chat/quick_button_dialogs.cpp
  chat/quick_buttons.h chat/quick_buttons.cpp
  chat/task_text_dialog.h chat/task_text_dialog.cpp
  chat/window_chat_parts.h chat/window_chat_parts.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  chat/AddCategoryDialog.qml
  chat/AddRecordDialog.qml
  chat/CategoryEditSheet.qml
  chat/CategoryListSlot.qml
  chat/CategoryManageDialog.qml
  chat/DeleteCategoryDialog.qml
  chat/HideButtonsDialog.qml
  chat/ItemReminderDialog.qml
  chat/QuickButtonArea.qml
  chat/TaskTextDialog.qml
)
