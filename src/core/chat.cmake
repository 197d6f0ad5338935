# The chat records and the chat, security-code, category and quick-button calls.
target_sources(marlow_core PRIVATE
  core/chat_records.h core/chat_records.cpp
  core/api_chat_calls.cpp
)
