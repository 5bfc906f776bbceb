# The browser's benchmark pages, built beside the game into build-web/bench/
# and never packed into the players' zip: bench.html?program=game_bench runs
# the real game with its pages counted, bench.html?program=floor_bench the
# floor (a cross moved on each key, shown through the game's canvas window)
# beside a bare frame loop paced as the game is. Both load
# bench/web/key_probe.js, which times key to screen in the page.
# tests/web/web_bench.py serves the folder and measures them.

set(QM_WEB_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)
set(QM_WEB_BENCH_SOURCE ${CMAKE_SOURCE_DIR}/bench/web)
add_library(qm_web_bench_frames STATIC ${QM_WEB_BENCH_SOURCE}/frame_count.cpp)
target_include_directories(qm_web_bench_frames PUBLIC ${CMAKE_SOURCE_DIR})

# The game's own link options (cmake/web-program.cmake), with the frame
# counter kept for the page script.
set(qm_web_bench_link_options ${QM_WEB_GAME_LINK_OPTIONS} -sEXPORTED_FUNCTIONS=_main,_qm_bench_frames)

add_executable(game_bench ${QM_WEB_BENCH_SOURCE}/game_bench.cpp)
target_link_libraries(game_bench PRIVATE quellmarch_devices qm_web_bench_frames)
target_link_options(game_bench PRIVATE -sPTHREAD_POOL_SIZE=3 ${qm_web_bench_link_options})

add_executable(floor_bench ${QM_WEB_BENCH_SOURCE}/floor_bench.cpp)
target_link_libraries(floor_bench PRIVATE quellmarch_devices qm_web_bench_frames)
# The floor reads no file, but its page gives it the sounds as it gives the game.
target_link_options(floor_bench PRIVATE -sPTHREAD_POOL_SIZE=1 -sFORCE_FILESYSTEM=1 ${qm_web_bench_link_options})

set_target_properties(game_bench floor_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QM_WEB_BENCH_DIR})

set(qm_web_bench_page_files ${QM_WEB_BENCH_SOURCE}/bench.html ${QM_WEB_BENCH_SOURCE}/bench_page.js
  ${QM_WEB_BENCH_SOURCE}/key_probe.js)
set(qm_web_bench_sounds sun.ogg incl.ogg wh.ogg ewh.ogg)
list(TRANSFORM qm_web_bench_sounds PREPEND ${CMAKE_SOURCE_DIR}/sounds/)
set(qm_web_bench_stamp ${QM_WEB_BENCH_DIR}/pages.stamp)
add_custom_command(OUTPUT ${qm_web_bench_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_WEB_BENCH_DIR}/sounds
  COMMAND ${CMAKE_COMMAND} -E copy ${qm_web_bench_page_files} ${QM_WEB_BENCH_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${qm_web_bench_sounds} ${QM_WEB_BENCH_DIR}/sounds
  COMMAND ${CMAKE_COMMAND} -E touch ${qm_web_bench_stamp}
  DEPENDS ${qm_web_bench_page_files} ${qm_web_bench_sounds}
  COMMENT "Copying the bench pages into ${QM_WEB_BENCH_DIR}")
add_custom_target(web_bench_pages ALL DEPENDS ${qm_web_bench_stamp} game_bench floor_bench)
