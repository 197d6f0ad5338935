# Local notifications: the schedule kept for the desktop.
target_sources(marlow_core PRIVATE
  core/notification_schedule.h core/notification_schedule.cpp
)
