# The window's own loop under a private Xvfb that the test starts and stops:
# the wake rule and the wait limit, tested as a whole. Needs Xvfb.

find_package(X11 REQUIRED)
add_executable(window_loop_test ${CMAKE_CURRENT_LIST_DIR}/window_loop_test.cpp)
target_include_directories(window_loop_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(window_loop_test PRIVATE quellmarch_devices X11::X11)
add_test(NAME window_loop COMMAND window_loop_test 300)
set_tests_properties(window_loop PROPERTIES LABELS e2e TIMEOUT 300)
