# The assistant's looks and the theme palette.
target_sources(marlow_core PRIVATE
  core/assistant_avatar.h core/assistant_avatar.cpp
  core/theme_palette.h core/theme_palette.cpp
)
