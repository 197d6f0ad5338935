# The friend, message and report calls of the server client.
target_sources(marlow_core PRIVATE core/api_social_calls.cpp core/friend_choice.h core/friend_choice.cpp)
