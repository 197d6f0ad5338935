# Speech input as the chat pages see it, and one owner's dictation over it.
target_sources(marlow_core PRIVATE
  core/speech_input.h core/speech_input.cpp
  core/speech_service.h core/speech_service.cpp
  core/dictation.h core/dictation.cpp
)
