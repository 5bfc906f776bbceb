# End-to-end tests on a desktop: the real game under openbox on a private Xvfb,
# its sound through a private PulseAudio with a null sink, and the faults of such
# a desktop (the sound server killed or restarted, the X server gone). Every
# daemon is started and stopped by its test. Needs Xvfb, openbox, pulseaudio,
# pulseaudio-utils, xdotool, xprop, xwd, xwininfo and sox, and Debian's python3;
# send_close comes from window.cmake and wave_capture from sound.cmake.

find_program(QM_DESKTOP_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(QM_DESKTOP_CASES
  full_screen close_at_title alt_f4_at_title close_at_pause alt_f4_at_pause close_at_play alt_f4_at_play
  sound_server_killed sound_server_restarted
  x_server_gone_at_title x_server_gone_at_pause x_server_gone_at_play)
foreach(case ${QM_DESKTOP_CASES})
  add_test(NAME e2e_desktop_${case}
    COMMAND ${QM_DESKTOP_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/desktop_tests.py ${case}
      --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close> --repo ${CMAKE_SOURCE_DIR})
  set_tests_properties(e2e_desktop_${case} PROPERTIES LABELS e2e TIMEOUT 180)
endforeach()

foreach(case mono_cue stereo_sides game_cues)
  add_test(NAME e2e_desktop_sound_${case}
    COMMAND ${QM_DESKTOP_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/desktop_sound_tests.py ${case}
      --capture $<TARGET_FILE:wave_capture> --fixtures ${CMAKE_SOURCE_DIR}/tests/device/fixtures
      --sounds ${CMAKE_SOURCE_DIR}/sounds)
  set_tests_properties(e2e_desktop_sound_${case} PROPERTIES LABELS e2e TIMEOUT 180)
endforeach()
