# The router of tapped notifications behind the root's gate.
target_sources(marlow_shell PRIVATE shell/notification_router.h shell/notification_router.cpp)
