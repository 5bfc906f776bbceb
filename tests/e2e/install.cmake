# Tests of the installed game: an install into a temporary prefix, the launcher
# run from another folder under a private Xvfb (what it explains, the signals it
# passes on), and the validators of the desktop entry and the manual page.
# Needs Xvfb, xdotool, xwd, xwininfo, desktop-file-validate, groff, man and
# Debian's python3 (standard library only).

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

set(QM_INSTALL_OPTIONS --repo ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR} --cmake ${CMAKE_COMMAND}
  --send-close $<TARGET_FILE:send_close>)
qm_e2e_cases(e2e_install_ ${CMAKE_CURRENT_LIST_DIR}/install_tests.py LABELS e2e TIMEOUT 180
  ARGS ${QM_INSTALL_OPTIONS})
qm_e2e_cases(e2e_launcher_ ${CMAKE_CURRENT_LIST_DIR}/launcher_tests.py LABELS e2e TIMEOUT 180
  ARGS ${QM_INSTALL_OPTIONS})
