# The host's speech recogniser.
target_sources(marlow_platform PRIVATE platform/speech_recognizer.h platform/speech_recognizer.cpp)
