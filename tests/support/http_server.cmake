# The scripted HTTP server as a target of its own: the demo server (demo/) is
# built on it also when the test suites are not. Included from both places,
# so whichever comes first defines it.
if(NOT TARGET marlow_http_server)
  add_library(marlow_http_server STATIC
    ${CMAKE_CURRENT_LIST_DIR}/test_http_server.h ${CMAKE_CURRENT_LIST_DIR}/test_http_server.cpp)
  target_link_libraries(marlow_http_server PUBLIC Qt6::Core Qt6::Network PRIVATE marlow_warnings)
  target_include_directories(marlow_http_server PUBLIC ${CMAKE_CURRENT_LIST_DIR})
endif()
