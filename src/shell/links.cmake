# The main page's application links and shortcut events.
target_sources(marlow_shell PRIVATE
  shell/deep_link_service.h shell/deep_link_service.cpp
)
# The desktop entry: the application links' handler and the "语音记录" action.
install(FILES ${PROJECT_SOURCE_DIR}/desktop/marlow.desktop DESTINATION share/applications)
