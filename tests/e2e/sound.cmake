# End-to-end tests of the sound output: the real program's start-up statuses
# without an audio device or context, and OpenAL Soft's wave backend recording
# what the game's sound code plays. Needs sox and Debian's python3.

find_program(QM_SOUND_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

add_executable(wave_capture ${CMAKE_CURRENT_LIST_DIR}/wave_capture.cpp)
target_include_directories(wave_capture PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(wave_capture PRIVATE quellmarch_devices)

set(QM_SOUND_CASES no_device no_context mono_cue stereo_sides loop_then_stop)
foreach(case ${QM_SOUND_CASES})
  add_test(NAME e2e_sound_${case}
    COMMAND ${QM_SOUND_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/sound_tests.py ${case}
      --program $<TARGET_FILE:quellmarch> --capture $<TARGET_FILE:wave_capture>
      --fixtures ${CMAKE_SOURCE_DIR}/tests/device/fixtures)
  set_tests_properties(e2e_sound_${case} PROPERTIES LABELS e2e TIMEOUT 120)
endforeach()
