# The tools in tools/ that no other test runs, each run briefly as a developer
# runs it (tests/e2e/tools_tests.py): the generators of the fonts, icons,
# sounds, fixtures and screenshot compared with what the tree holds,
# tools/bench.sh with QM_BENCH_BRIEF=1, and tools/play.sh closed at its first
# banner. Label tools, outside e2e: the sanitizer builds would only run the
# same scripts again. tools/play-web.sh runs in the test command's browser
# stage (tools_tests.py --stage web), once the browser build is made.
# Needs sox, Xvfb, xdotool, xwd, xwininfo and what tools/bench.sh builds with.

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

qm_e2e_cases(tools_ ${CMAKE_CURRENT_LIST_DIR}/tools_tests.py LABELS tools TIMEOUT 900 SELECT --stage build
  ARGS --repo ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR} --send-close $<TARGET_FILE:send_close>)
set_tests_properties(tools_bench PROPERTIES LABELS "tools;bench")
