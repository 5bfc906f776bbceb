# End-to-end tests of the window, the keys and the end of the program: the real
# game under a private Xvfb, read back from its window. Needs Xvfb, xdotool,
# xwd and xwininfo, and Debian's python3 (standard library only).

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)
find_package(X11 REQUIRED)

add_executable(send_close ${CMAKE_CURRENT_LIST_DIR}/send_close.c)
target_link_libraries(send_close PRIVATE X11::X11)

qm_e2e_cases(e2e_window_ ${CMAKE_CURRENT_LIST_DIR}/window_tests.py LABELS e2e TIMEOUT 180
  ARGS --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close> --repo ${CMAKE_SOURCE_DIR})
