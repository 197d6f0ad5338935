# The file and image calls of the server client, the streamed upload body
# they send, and the one way a file's size is shown.
target_sources(marlow_core PRIVATE
  core/byte_size_text.h core/byte_size_text.cpp
  core/upload_body.h core/upload_body.cpp
  core/api_file_calls.cpp
)
