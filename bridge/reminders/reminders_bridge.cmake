# The bridge to the system Reminders store, its own layer under reminders.
target_sources(marlow_bridge PRIVATE
  ${PROJECT_SOURCE_DIR}/bridge/reminders/reminders.h ${PROJECT_SOURCE_DIR}/bridge/reminders/reminders.cpp
)
