# End-to-end tests of the window side failing under the game: a system call
# made to fail through a preloaded library, the real game under a private Xvfb.

find_program(QM_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

add_library(failing_calls MODULE ${CMAKE_CURRENT_LIST_DIR}/failing_calls.c)
target_link_libraries(failing_calls PRIVATE ${CMAKE_DL_LIBS})
# A preloaded library must not bring a sanitizer runtime of its own.
target_compile_options(failing_calls PRIVATE -fno-sanitize=all)
target_link_options(failing_calls PRIVATE -fno-sanitize=all)

foreach(call eventfd ppoll)
  add_test(NAME e2e_window_fails_${call}
    COMMAND ${QM_SYSTEM_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/window_failure_tests.py ${call}
      --program $<TARGET_FILE:quellmarch> --failing-calls $<TARGET_FILE:failing_calls>)
  set_tests_properties(e2e_window_fails_${call} PROPERTIES LABELS e2e TIMEOUT 60)
endforeach()
