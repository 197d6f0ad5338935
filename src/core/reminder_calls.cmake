# The reminder calls of the server client.
target_sources(marlow_core PRIVATE core/api_reminder_calls.cpp)
