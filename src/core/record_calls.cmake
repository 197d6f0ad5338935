# The record, work-task and plan calls of the server client.
target_sources(marlow_core PRIVATE core/api_record_calls.cpp)
