# End-to-end tests on Wayland desktops: the openbox desktop's cases with the
# real game through XWayland under GNOME's mutter, with PipeWire as the sound
# server, and under weston; and the sound cues through PipeWire's PulseAudio
# interface. Every daemon (session bus, compositor, XWayland, PipeWire,
# WirePlumber, pipewire-pulse) is started and stopped by its test. Label
# "wayland" or "pipewire" beside "e2e". Needs mutter, weston, xwayland,
# dbus-daemon, pipewire, wireplumber, pipewire-pulse, pulseaudio-utils,
# xdotool, xprop, xwd, xwininfo, xdpyinfo and sox, and Debian's python3;
# send_close comes from window.cmake and wave_capture from sound.cmake.

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

foreach(desktop mutter weston)
  qm_e2e_cases(e2e_${desktop}_ ${CMAKE_CURRENT_LIST_DIR}/desktop_tests.py LABELS e2e wayland TIMEOUT 180
    SELECT --desktop ${desktop}
    ARGS --program $<TARGET_FILE:quellmarch> --send-close $<TARGET_FILE:send_close> --repo ${CMAKE_SOURCE_DIR})
endforeach()
set_tests_properties(e2e_mutter_hum_at_the_sun PROPERTIES TIMEOUT ${QM_HUM_TIMEOUT})

qm_e2e_cases(e2e_pipewire_sound_ ${CMAKE_CURRENT_LIST_DIR}/desktop_sound_tests.py LABELS e2e pipewire TIMEOUT 180
  SELECT --server pipewire
  ARGS --capture $<TARGET_FILE:wave_capture> --fixtures ${CMAKE_SOURCE_DIR}/tests/device/fixtures
    --sounds ${CMAKE_SOURCE_DIR}/sounds)
