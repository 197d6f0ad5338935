marlow_add_test(tst_api_service SOURCES tst_api_service.cpp LIBS marlow_core)
