# The local reminder schedule: the scheduler service, its turn queue and the
# order-keeping JSON reader for what it tracks.
target_sources(marlow_reminders PRIVATE
  reminders/local_reminder_scheduler_service.h reminders/local_reminder_scheduler_service.cpp
  reminders/serial_turn_queue.h reminders/serial_turn_queue.cpp
  reminders/ordered_json_reader.h reminders/ordered_json_reader.cpp
)
