# Host facilities the pages share: web pages and local files handed to the
# desktop, the host method channel, and haptic taps.
target_sources(marlow_platform PRIVATE
  platform/haptics.h
  platform/host_channel.h platform/host_channel.cpp
  platform/url_opener.h platform/url_opener.cpp
)
