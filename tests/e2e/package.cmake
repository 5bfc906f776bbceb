# Tests of the Debian package: tools/package.sh builds it, and its source
# package, into BUILD/package and lints both; the other cases check what it
# built: its files, the validators of what desktops and software centres read,
# the game started from the unpacked package under a private Xvfb, and apt
# resolving its dependencies. Label "package", apart from "e2e", so that the
# test command runs them once, outside the sanitizer builds. Needs the tools
# that tools/install-deps.sh package installs, Xvfb, xdotool, xwd, readelf and
# Debian's python3 (standard library only).

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

qm_e2e_cases(package_ ${CMAKE_CURRENT_LIST_DIR}/package_tests.py LABELS package TIMEOUT 300
  ARGS --repo ${CMAKE_SOURCE_DIR} --out ${CMAKE_BINARY_DIR}/package --version ${PROJECT_VERSION}
    --send-close $<TARGET_FILE:send_close>)
# The build comes first and takes long; every other case checks what it left.
set_tests_properties(package_build PROPERTIES TIMEOUT 900 FIXTURES_SETUP qm_package)
get_property(qm_package_tests DIRECTORY PROPERTY TESTS)
list(FILTER qm_package_tests INCLUDE REGEX "^package_")
list(REMOVE_ITEM qm_package_tests package_build)
set_tests_properties(${qm_package_tests} PROPERTIES FIXTURES_REQUIRED qm_package)
