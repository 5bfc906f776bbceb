# The browser game's own test stage, a CMake project of its own:
#
#   tools/build-web.sh
#   cmake -S tests/web -B build-webtests && ctest --test-dir build-webtests --output-on-failure
#
# QM_WEB_BUILD is the folder tools/build-web.sh builds into; QM_WEB_GAME the
# zip (or an unpacked folder) that the browsers open, the build's zip by
# default. Each case serves its own copy on a loopback port and opens it in a
# browser of its own: headless Chromium playing into a private PulseAudio, or
# Firefox on a private Xvfb. The unit tests built for WebAssembly run under node.
# Needs chromium, firefox-esr, python3-websockets, xvfb, pulseaudio,
# pulseaudio-utils, sox, node and Debian's python3.

get_filename_component(QM_REPO ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(QM_WEB_BUILD ${QM_REPO}/build-web CACHE PATH "The browser game's build folder (tools/build-web.sh)")
file(GLOB QM_WEB_ZIPS ${QM_WEB_BUILD}/dist/quellmarch-*-web.zip)
list(GET QM_WEB_ZIPS 0 QM_WEB_FIRST_ZIP)
set(QM_WEB_GAME ${QM_WEB_FIRST_ZIP} CACHE FILEPATH "The browser game's zip, or its unpacked folder")
if(NOT EXISTS "${QM_WEB_GAME}")
  message(FATAL_ERROR "No browser game at '${QM_WEB_GAME}': run tools/build-web.sh, or set QM_WEB_BUILD or QM_WEB_GAME")
endif()

find_program(QM_CHROMIUM chromium REQUIRED)
find_program(QM_FIREFOX firefox-esr REQUIRED)
find_program(QM_NODE node REQUIRED)

enable_testing()
include(${QM_REPO}/tests/e2e/cases.cmake)
# Two cases at a time run two browsers at once. The zip's game plays at the
# desktop's pace, a level in 72 s, and every case on it took 2 to 17 s on two
# cores: none waits for a level's end. The prompt cases play whole levels, up to
# six, on QM_WEB_QUICK_GAME, the game as shipped but for its pace
# (tests/web/CMakeLists.txt), a level in about 6 s: 5 to 40 s each, as the sun
# decides how many.
set(QM_WEB_QUICK_GAME ${QM_WEB_BUILD}/tests/quick-game CACHE PATH "The browser game's folder with its quick copy")
if(NOT EXISTS "${QM_WEB_QUICK_GAME}/index.html")
  message(FATAL_ERROR "No quick game in '${QM_WEB_QUICK_GAME}': run tools/build-web.sh, or set QM_WEB_QUICK_GAME")
endif()
qm_e2e_cases(web_ ${CMAKE_CURRENT_LIST_DIR}/browser_tests.py LABELS web TIMEOUT 300
  ARGS --game ${QM_WEB_GAME} --quick-game ${QM_WEB_QUICK_GAME} --repo ${QM_REPO})
# The cues recorded from the private PulseAudio each browser plays into, through
# wave_capture built for the browser (tools/build-web.sh builds it beside the unit tests).
set(QM_WEB_CAPTURE ${QM_WEB_BUILD}/tests/wave_capture.js)
if(NOT EXISTS "${QM_WEB_CAPTURE}")
  message(FATAL_ERROR "No ${QM_WEB_CAPTURE}: run tools/build-web.sh, or set QM_WEB_BUILD")
endif()
qm_e2e_cases(web_sound_ ${CMAKE_CURRENT_LIST_DIR}/browser_sound_tests.py LABELS web TIMEOUT 240
  ARGS --game ${QM_WEB_GAME} --capture ${QM_WEB_CAPTURE} --repo ${QM_REPO})

# The benchmark pages (build-web/bench): figures beside their floors, printed
# and written to web-bench-figures-BROWSER.txt here. Alone, so that no other
# browser shares the two cores with it; it fails only when a figure cannot be taken.
# The Linux game of the normal build (build/) is measured in the same run, beside the browser's.
qm_e2e_cases(web_bench_ ${CMAKE_CURRENT_LIST_DIR}/web_bench.py LABELS web bench TIMEOUT 900
  ARGS --bench ${QM_WEB_BUILD}/bench --linux-build ${QM_REPO}/build --repo ${QM_REPO}
  --figures-folder ${CMAKE_BINARY_DIR}
  PROPERTIES RUN_SERIAL TRUE)

add_test(NAME web_unit_tests_wasm COMMAND ${QM_NODE} ${QM_WEB_BUILD}/tests/unit_tests.js)
set_tests_properties(web_unit_tests_wasm PROPERTIES LABELS "web;unit" TIMEOUT 600)

# The longest cases start first, so that the short ones fill the other core
# around them rather than leave one of them running alone at the end. CTest
# learns each test's time after a run; a fresh tree, as in CI, has only these.
# The benchmarks, which run alone, go before all: run after the cases, they
# would wait for the longest case still running while the other core idles.
set_tests_properties(web_bench_chromium web_bench_firefox PROPERTIES COST 1000)
set_tests_properties(web_unit_tests_wasm PROPERTIES COST 100)
set_tests_properties(web_prompt_to_the_end_chromium web_prompt_to_the_end_firefox PROPERTIES COST 150)
# The two cases that play level after level never run together: the quick
# game polls a whole core without pause, and two of them would leave nothing of
# two cores to the browsers that draw them and to the looks at them. Beside the
# shorter cases the stage takes as long as with them side by side.
set_tests_properties(web_prompt_to_the_end_chromium web_prompt_to_the_end_firefox PROPERTIES
  RESOURCE_LOCK level_after_level)
# The game on touch screens, with Web Audio started late, with its WebGL context lost, and after its end
# (the pad's layouts in screenshots under touch-screenshots/CASE/), then on a games site: framed by a page
# of another origin, beside the site's other pages under its service worker, and replaced by a new version.
qm_e2e_cases(web_touch_ ${CMAKE_CURRENT_LIST_DIR}/browser_touch_tests.py LABELS web TIMEOUT 300
  ARGS --game ${QM_WEB_GAME} --quick-game ${QM_WEB_QUICK_GAME} --repo ${QM_REPO}
  --output-folder ${CMAKE_BINARY_DIR}/touch-screenshots)
qm_e2e_cases(web_site_ ${CMAKE_CURRENT_LIST_DIR}/browser_frame_tests.py LABELS web TIMEOUT 300
  ARGS --game ${QM_WEB_GAME} --repo ${QM_REPO})
# The touch cases that play the quick game level after level, up to the sun's strike, take the same lock as
# the cases above that do: two such games side by side each play at half the pace.
set_tests_properties(web_touch_to_the_end_chromium web_touch_to_the_end_firefox PROPERTIES
  RESOURCE_LOCK level_after_level COST 120)
