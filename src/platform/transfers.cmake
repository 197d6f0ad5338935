# Files on their way to or from the server: the run's transfer folder and the local name rule.
target_sources(marlow_platform PRIVATE
  platform/transfer_folder.h platform/transfer_folder.cpp
)
