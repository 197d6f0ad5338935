# The server client and the services, records and readers every layer above builds on.
target_sources(marlow_core PRIVATE
  core/api_error.h core/api_error.cpp
  core/api_service.h core/api_service.cpp
  core/async.h core/async.cpp
  core/color_scheme.h core/color_scheme.cpp
  core/json_read.h core/json_read.cpp
  core/log_service.h core/log_service.cpp
  core/notification_service.h core/notification_service.cpp
  core/ordered_json.h core/ordered_json.cpp
  core/ordered_json_reader.h core/ordered_json_reader.cpp
  core/server_address.h core/server_address.cpp
  core/user.h core/user.cpp
  core/websocket_service.h core/websocket_service.cpp
  core/widget_data_manager.h core/widget_data_manager.cpp
)
