# Speech input as the chat pages see it.
target_sources(marlow_core PRIVATE core/speech_input.h core/speech_input.cpp core/speech_service.h core/speech_service.cpp)
