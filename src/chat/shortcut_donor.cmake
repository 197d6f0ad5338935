# The chat page's offer of the voice-record shortcut.
target_sources(marlow_chat PRIVATE
  chat/siri_shortcut_donor.h chat/siri_shortcut_donor.cpp
)
