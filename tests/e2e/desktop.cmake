# End-to-end tests on a desktop: the real game under openbox on a private Xvfb,
# its sound through a private PulseAudio with a null sink, and the faults of such
# a desktop (the sound server killed or restarted, the X server gone). Every
# daemon is started and stopped by its test. Needs Xvfb, openbox, pulseaudio,
# pulseaudio-utils, xdotool, xprop, xwd, xwininfo and sox, and Debian's python3;
# send_close comes from window.cmake and wave_capture from sound.cmake.

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

qm_e2e_cases(e2e_desktop_ ${CMAKE_CURRENT_LIST_DIR}/desktop_tests.py LABELS e2e TIMEOUT 180 SELECT --desktop openbox
  ARGS --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close> --repo ${CMAKE_SOURCE_DIR})
set_tests_properties(e2e_desktop_hum_at_the_sun PROPERTIES TIMEOUT ${QM_HUM_TIMEOUT})

qm_e2e_cases(e2e_desktop_sound_ ${CMAKE_CURRENT_LIST_DIR}/desktop_sound_tests.py LABELS e2e TIMEOUT 180
  SELECT --server pulse
  ARGS --capture $<TARGET_FILE:wave_capture> --fixtures ${CMAKE_SOURCE_DIR}/tests/device/fixtures
    --sounds ${CMAKE_SOURCE_DIR}/sounds)

