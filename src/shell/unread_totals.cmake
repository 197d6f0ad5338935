# The main page's total of unread notes and messages, and its notices.
target_sources(marlow_shell PRIVATE shell/unread_totals.h shell/unread_totals.cpp)
