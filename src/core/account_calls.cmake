# The account and user calls of the server client.
target_sources(marlow_core PRIVATE core/api_account_calls.cpp)
