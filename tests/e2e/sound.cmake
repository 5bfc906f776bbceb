# End-to-end tests of the sound output: the real program's start-up statuses
# without an audio device or context, and OpenAL Soft's wave backend recording
# what the game's sound code plays. Needs sox and Debian's python3.

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

add_executable(wave_capture ${CMAKE_CURRENT_LIST_DIR}/wave_capture.cpp)
target_include_directories(wave_capture PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(wave_capture PRIVATE quellmarch_devices)

qm_e2e_cases(e2e_sound_ ${CMAKE_CURRENT_LIST_DIR}/sound_tests.py LABELS e2e TIMEOUT 120
  ARGS --program $<TARGET_FILE:quellmarch> --capture $<TARGET_FILE:wave_capture>
    --fixtures ${CMAKE_SOURCE_DIR}/tests/device/fixtures)
