# The file and image calls of the server client, and the streamed upload body they send.
target_sources(marlow_core PRIVATE
  core/upload_body.h core/upload_body.cpp
  core/api_file_calls.cpp
)
