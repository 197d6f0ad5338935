# The tests' support code (fakes, helpers, the scripted servers) as a target
# of its own: the benchmarks use it also when the test suites are not built.
# Included from both places, so whichever comes first defines it.
include(${CMAKE_CURRENT_LIST_DIR}/http_server.cmake)
if(NOT TARGET marlow_test_support)
  set(dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(marlow_test_support STATIC)
  target_link_libraries(marlow_test_support PUBLIC marlow_http_server marlow_core Qt6::Core Qt6::Network Qt6::Test
                        PRIVATE marlow_warnings)
  target_include_directories(marlow_test_support PUBLIC ${dir})
  target_sources(marlow_test_support PRIVATE ${dir}/fakes.h ${dir}/fake_timer_factory.h ${dir}/await_task.h
    ${dir}/api_fixture.h ${dir}/console_capture.h ${dir}/qml_test_support.h ${dir}/offline_app_state.h)
  # Doubles of the host channel and of feature dialog openers (the latter for suites that link marlow_ui).
  target_sources(marlow_test_support PRIVATE ${dir}/scripted_host_channel.h ${dir}/scripted_dialogs.h
    ${dir}/scripted_pickers.h ${dir}/ui_fakes.h)
  # Tables of server calls: the call in a cell, what it must send or raise.
  target_sources(marlow_test_support PRIVATE ${dir}/call_table.h)
  # The speech doubles of the chat pages, and their dictation cases over the real service.
  target_sources(marlow_test_support PRIVATE ${dir}/fake_speech_input.h ${dir}/scripted_speech_recognizer.h
    ${dir}/dictation_script.h)
endif()
