# The host facilities behind small interfaces: appearance, clock, credentials, preferences.
target_sources(marlow_platform PRIVATE
  platform/appearance_source.h platform/appearance_source.cpp
  platform/clock.h platform/clock.cpp
  platform/credential_store.h platform/credential_store.cpp
  platform/preference_store.h platform/preference_store.cpp
  platform/quit_on_signals.h platform/quit_on_signals.cpp
)
