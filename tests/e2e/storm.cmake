# A storm of random keys on the real program under a private Xvfb, beginning at
# the title, in the banner pause, in play and at a prompt, then the close button. Needs Xvfb,
# xdotool, xwd and xwininfo, and Debian's python3; send_close comes from window.cmake.

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

# One fixed seed, so that a storm which fails can be sent again key for key;
# a storm by hand (key_storm.py without --seed) draws a new one and prints it.
set(QM_STORM_SEED 1216)

qm_e2e_cases(e2e_key_storm_ ${CMAKE_CURRENT_LIST_DIR}/key_storm.py LABELS e2e TIMEOUT 180
  ARGS --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close>
    --repo ${CMAKE_SOURCE_DIR} --seed ${QM_STORM_SEED})

# The prompt comes only once an idle level has run out: minutes of play.
set_tests_properties(e2e_key_storm_at_prompt PROPERTIES TIMEOUT 1800)
