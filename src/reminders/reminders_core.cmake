# Reminder records, occurrence arithmetic and the presentation registry.
target_sources(marlow_reminders PRIVATE
  reminders/reminder_record.h reminders/reminder_record.cpp
  reminders/reminder_occurrences.h reminders/reminder_occurrences.cpp
  reminders/reminder_presentation.h reminders/reminder_presentation.cpp
)
