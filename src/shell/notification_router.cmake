# The router of tapped notifications behind the root's gate.
target_sources(marlow_ui PRIVATE shell/notification_router.h shell/notification_router.cpp)
