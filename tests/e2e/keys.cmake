# End-to-end tests of single keys on the real window under a private Xvfb: lock,
# system and modifier keys among letters, each pressed alone at the title and
# in the banner pause. Needs what window.cmake needs.

find_program(QM_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(QM_LONE_KEYS
  Pause Scroll_Lock Print Menu ISO_Level3_Shift Caps_Lock Num_Lock Super_L Shift_L Control_R Alt_L
  Escape F5 Up a)

foreach(key ${QM_LONE_KEYS})
  add_test(NAME e2e_key_alone_${key}
    COMMAND ${QM_SYSTEM_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/key_tests.py ${key}
      --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close> --repo ${CMAKE_SOURCE_DIR})
  set_tests_properties(e2e_key_alone_${key} PROPERTIES LABELS e2e TIMEOUT 120)
endforeach()
