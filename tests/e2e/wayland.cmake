# End-to-end tests on Wayland desktops: the real game through XWayland under
# GNOME's mutter, with PipeWire as the sound server, and under weston; and the
# sound output through PipeWire's PulseAudio interface. Every daemon (session
# bus, compositor, XWayland, PipeWire, WirePlumber, pipewire-pulse) is started
# and stopped by its test. Needs mutter, weston, xwayland, dbus-daemon,
# pipewire, wireplumber, pipewire-pulse, pulseaudio-utils, xdotool, xprop, xwd,
# xwininfo and sox, and Debian's python3; send_close comes from window.cmake
# and wave_capture from sound.cmake.

find_program(QM_WAYLAND_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(QM_WAYLAND_WINDOW_CASES
  full_screen steering close_at_title alt_f4_at_title close_at_pause alt_f4_at_pause close_at_play alt_f4_at_play
  compositor_gone_at_play)
set(QM_WAYLAND_CASES_mutter ${QM_WAYLAND_WINDOW_CASES} sound_server_killed sound_server_restarted)
set(QM_WAYLAND_CASES_weston ${QM_WAYLAND_WINDOW_CASES})
foreach(desktop mutter weston)
  foreach(case ${QM_WAYLAND_CASES_${desktop}})
    add_test(NAME e2e_${desktop}_${case}
      COMMAND ${QM_WAYLAND_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/wayland_desktop_tests.py ${case} --desktop ${desktop}
        --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close> --repo ${CMAKE_SOURCE_DIR})
    set_tests_properties(e2e_${desktop}_${case} PROPERTIES LABELS "e2e;wayland" TIMEOUT 180)
  endforeach()
endforeach()

foreach(case mono_cue stereo_sides game_cues)
  add_test(NAME e2e_pipewire_sound_${case}
    COMMAND ${QM_WAYLAND_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/pipewire_sound_tests.py ${case}
      --capture $<TARGET_FILE:wave_capture> --fixtures ${CMAKE_SOURCE_DIR}/tests/device/fixtures
      --sounds ${CMAKE_SOURCE_DIR}/sounds)
  set_tests_properties(e2e_pipewire_sound_${case} PROPERTIES LABELS "e2e;pipewire" TIMEOUT 180)
endforeach()
