# One-shot and periodic timers behind an interface, for code tested without sleeping.
target_sources(marlow_platform PRIVATE platform/timer_factory.h platform/timer_factory.cpp)
