# Reminders handed to the system's store through the bridge.
target_sources(marlow_reminders PRIVATE reminders/reminder_service.h reminders/reminder_service.cpp)
