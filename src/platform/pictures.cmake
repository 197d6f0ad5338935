# The disk cache of the server's pictures.
target_sources(marlow_platform PRIVATE
  platform/picture_cache.h platform/picture_cache.cpp
)
