# Choosing local files, folders and pictures (the dialogs themselves are the window's, in ui).
target_sources(marlow_platform PRIVATE
  platform/file_picker.h
)
target_sources(marlow_platform PRIVATE
  platform/image_picker.h platform/image_picker.cpp
)
