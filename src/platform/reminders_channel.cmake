# The desktop's "reminders" host channel: no system Reminders store here.
target_sources(marlow_platform PRIVATE platform/desktop_reminders_channel.h platform/desktop_reminders_channel.cpp)
