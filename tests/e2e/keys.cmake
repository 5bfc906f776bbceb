# End-to-end tests of single keys on the real window under a private Xvfb: lock,
# system and modifier keys among letters, each pressed alone at the title and
# in the banner pause. Needs what window.cmake needs, and its send_close.

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

qm_e2e_cases(e2e_key_alone_ ${CMAKE_CURRENT_LIST_DIR}/key_tests.py LABELS e2e TIMEOUT 120
  ARGS --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close> --repo ${CMAKE_SOURCE_DIR})
