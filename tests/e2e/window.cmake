# End-to-end tests of the window, the keys and the end of the program: the real
# game under a private Xvfb, read back from its window. Needs Xvfb, xdotool,
# xwd and xwininfo, and Debian's python3 (standard library only).

find_package(X11 REQUIRED)
find_program(QM_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

add_executable(send_close ${CMAKE_CURRENT_LIST_DIR}/send_close.c)
target_link_libraries(send_close PRIVATE X11::X11)

set(QM_WINDOW_CASES
  title title_despite_options caps_lock banner first_frame steering
  close_at_title alt_f4_at_title close_at_pause alt_f4_at_pause close_at_play alt_f4_at_play)

foreach(case ${QM_WINDOW_CASES})
  add_test(NAME e2e_window_${case}
    COMMAND ${QM_SYSTEM_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/window_tests.py ${case}
      --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close> --repo ${CMAKE_SOURCE_DIR})
  set_tests_properties(e2e_window_${case} PROPERTIES LABELS e2e TIMEOUT 180)
endforeach()
