# The voice-record shortcut over the host's shortcut channel, and the desktop's side of that channel.
target_sources(marlow_core PRIVATE
  core/siri_shortcut_service.h core/siri_shortcut_service.cpp
)
