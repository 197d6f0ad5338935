# Local notifications: the platform interface and its freedesktop implementation.
target_sources(marlow_platform PRIVATE
  platform/notification_center.h
  platform/freedesktop_notification_center.h platform/freedesktop_notification_center.cpp
)
