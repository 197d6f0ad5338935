# The text of an unread badge, shared by the pages that show one.
target_sources(marlow_ui PRIVATE ui/unread_badge.h ui/unread_badge.cpp)
