# What every call group of the server client declares and reads its calls with.
target_sources(marlow_core PRIVATE core/api_call_group.h core/api_call_group.cpp)
