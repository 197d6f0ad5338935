# The local reminder schedule: the scheduler service, its turn queue and
# the texts it keeps in the preferences.
target_sources(marlow_reminders PRIVATE
  reminders/local_reminder_scheduler_service.h reminders/local_reminder_scheduler_service.cpp
  reminders/serial_turn_queue.h reminders/serial_turn_queue.cpp
  reminders/scheduler_store.h reminders/scheduler_store.cpp
)
