# What keeps a list's time texts current across midnight.
target_sources(marlow_ui PRIVATE ui/time_text_ticker.h ui/time_text_ticker.cpp)
