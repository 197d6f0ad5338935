# Starts of the client: the link or shortcut it was started with, and the one
# client per settings folder that later starts hand theirs to.
target_sources(marlow_platform PRIVATE
  platform/launch_request.h platform/launch_request.cpp
  platform/single_instance.h platform/single_instance.cpp
)
