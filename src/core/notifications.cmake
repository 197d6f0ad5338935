# Local notifications: the schedule kept for the desktop, the platform interface and its freedesktop implementation.
target_sources(marlow_core PRIVATE
  core/notification_schedule.h core/notification_schedule.cpp
  platform/notification_center.h
  platform/freedesktop_notification_center.h platform/freedesktop_notification_center.cpp
)
