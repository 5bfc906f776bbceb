# Tests of the installed game: an install into a temporary prefix, the launcher
# run from another folder under a private Xvfb, and the validators of the
# desktop entry and the manual page. Needs Xvfb, xdotool, xwd, xwininfo,
# desktop-file-validate, groff, man and Debian's python3 (standard library only).

find_program(QM_INSTALL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(QM_INSTALL_CASES
  layout installed moved_prefix linked_launcher unreadable_data missing_data exit_status signals
  desktop_entry manual_page icons)

foreach(case ${QM_INSTALL_CASES})
  add_test(NAME e2e_install_${case}
    COMMAND ${QM_INSTALL_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/install_tests.py ${case}
      --repo ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR} --cmake ${CMAKE_COMMAND}
      --send-close $<TARGET_FILE:send_close>)
  set_tests_properties(e2e_install_${case} PROPERTIES LABELS e2e TIMEOUT 180)
endforeach()
