# The window's own loop and its keys under a private Xvfb that each test starts
# and stops: the wake rule and the wait limit tested as a whole, and key presses
# made through XTest reaching the game. Needs Xvfb.

find_package(X11 REQUIRED)
add_executable(window_loop_test ${CMAKE_CURRENT_LIST_DIR}/window_loop_test.cpp)
target_include_directories(window_loop_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(window_loop_test PRIVATE quellmarch_devices X11::X11)
add_test(NAME window_loop COMMAND window_loop_test 300)
set_tests_properties(window_loop PROPERTIES LABELS e2e TIMEOUT 300)

add_executable(window_keys_x11_test ${CMAKE_CURRENT_LIST_DIR}/window_keys_x11_test.cpp)
target_include_directories(window_keys_x11_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(window_keys_x11_test PRIVATE quellmarch_devices X11::X11 X11::Xtst GTest::gtest_main)
add_test(NAME window_keys_x11 COMMAND window_keys_x11_test)
set_tests_properties(window_keys_x11 PROPERTIES LABELS e2e TIMEOUT 120)
