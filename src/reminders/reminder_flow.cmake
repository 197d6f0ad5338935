# The reminder action sheet and the main page's reminder dialog queue.
target_sources(marlow_reminders PRIVATE
  reminders/reminder_action_sheet.h reminders/reminder_action_sheet.cpp
  reminders/reminder_presenter.h
  reminders/reminder_banners.h reminders/reminder_banners.cpp
  reminders/reminder_dialog_queue.h reminders/reminder_dialog_queue.cpp
  reminders/reminder_schedule_hooks.h reminders/reminder_schedule_hooks.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES reminders/ReminderActionSheet.qml reminders/ReminderBanner.qml)
