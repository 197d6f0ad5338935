# The private X session (Xvfb, openbox, XTest input) and the accessibility-bus
# reader as a target of their own: the start-up benchmark (bench/) reads the
# client through them also when the test suites are not built. Included from
# both places, so whichever comes first defines it.
if(NOT TARGET marlow_desktop_session)
  add_library(marlow_desktop_session STATIC
    ${CMAKE_CURRENT_LIST_DIR}/atspi_client.h ${CMAKE_CURRENT_LIST_DIR}/atspi_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/x_session.h ${CMAKE_CURRENT_LIST_DIR}/x_session.cpp)
  # It watches the window manager come up over its own X connection (xcb,
  # found with the platform layer).
  target_link_libraries(marlow_desktop_session PUBLIC Qt6::Core Qt6::DBus Qt6::Test
                        PRIVATE marlow_warnings PkgConfig::MARLOW_XCB)
  target_include_directories(marlow_desktop_session PUBLIC ${CMAKE_CURRENT_LIST_DIR})
endif()
