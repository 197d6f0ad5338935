# Application links and the voice-record shortcut, up to the main page the root makes.
marlow_add_test(tst_links_and_shortcuts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_links_and_shortcuts.cpp LIBS marlow_shell)
target_compile_definitions(tst_links_and_shortcuts PRIVATE MARLOW_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/desktop/marlow.desktop")
# The install puts the desktop entry where desktops look for it.
add_test(NAME tst_desktop_entry_install
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check
          -P ${CMAKE_CURRENT_LIST_DIR}/check_desktop_install.cmake)
