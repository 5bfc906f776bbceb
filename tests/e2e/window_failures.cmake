# End-to-end tests of the window side failing under the game: a system call
# made to fail through a preloaded library, the real game under a private Xvfb.

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

add_library(failing_calls MODULE ${CMAKE_CURRENT_LIST_DIR}/failing_calls.c)
target_link_libraries(failing_calls PRIVATE ${CMAKE_DL_LIBS})
# A preloaded library must not bring a sanitizer runtime of its own.
target_compile_options(failing_calls PRIVATE -fno-sanitize=all)
target_link_options(failing_calls PRIVATE -fno-sanitize=all)

qm_e2e_cases(e2e_window_fails_ ${CMAKE_CURRENT_LIST_DIR}/window_failure_tests.py LABELS e2e TIMEOUT 60
  ARGS --program $<TARGET_FILE:quellmarch> --failing-calls $<TARGET_FILE:failing_calls>)
