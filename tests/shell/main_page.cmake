# The main page's state and the lifecycle it follows.
marlow_add_test(tst_main_page_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_main_page_state.cpp ${CMAKE_CURRENT_LIST_DIR}/main_page_fakes.h
  LIBS marlow_qml)
marlow_add_test(tst_app_lifecycle SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_app_lifecycle.cpp LIBS marlow_platform)
marlow_add_test(tst_main_page_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_main_page_view.cpp LIBS marlow_qml)
marlow_add_test(tst_unread_totals SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_unread_totals.cpp LIBS marlow_shell)
