# Files on their way to or from the server: the run's transfer folder and the local name rule.
target_sources(marlow_platform PRIVATE
  platform/local_file_name.h platform/local_file_name.cpp
  platform/transfer_folder.h platform/transfer_folder.cpp
)
# Downloads into local files, streamed and time-limited.
target_sources(marlow_platform PRIVATE
  platform/downloader.h platform/downloader.cpp
)
target_link_libraries(marlow_platform PUBLIC Qt6::Network QCoro6::Network)
# Handing local files on: the share sheet's interface and its copies.
target_sources(marlow_platform PRIVATE
  platform/share_sheet.h platform/share_sheet.cpp
)
