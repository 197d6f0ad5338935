# The application's lifecycle from the desktop's window states.
target_sources(marlow_platform PRIVATE
  platform/app_lifecycle_source.h platform/app_lifecycle_source.cpp
)
