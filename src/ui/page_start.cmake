# The start-once rule every page state a view makes follows.
target_sources(marlow_ui PRIVATE ui/page_start.h ui/page_start.cpp)
