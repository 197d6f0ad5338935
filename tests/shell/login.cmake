# The sign-in page's state.
marlow_add_test(tst_login_page_state SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_login_page_state.cpp LIBS marlow_qml)
