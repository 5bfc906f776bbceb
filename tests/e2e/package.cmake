# Tests of the Debian package: tools/package.sh builds it, and its source
# package, into BUILD/package and lints both; the other cases check what it
# built: its files, the validators of what desktops and software centres read,
# the game started from the unpacked package under a private Xvfb, and apt
# resolving its dependencies. Label "package", apart from "e2e", so that the
# test command runs them once, outside the sanitizer builds. Needs the tools
# that tools/install-deps.sh package installs, Xvfb, xdotool, xwd, readelf and
# Debian's python3 (standard library only).

find_program(QM_PACKAGE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(QM_PACKAGE_OPTIONS --repo ${CMAKE_SOURCE_DIR} --out ${CMAKE_BINARY_DIR}/package
  --version ${PROJECT_VERSION} --send-close $<TARGET_FILE:send_close>)

add_test(NAME package_build
  COMMAND ${QM_PACKAGE_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/package_tests.py build ${QM_PACKAGE_OPTIONS})
set_tests_properties(package_build PROPERTIES LABELS package TIMEOUT 900 FIXTURES_SETUP qm_package)

set(QM_PACKAGE_CASES lintian contents hardening validators catalogue played apt_resolves)
foreach(case ${QM_PACKAGE_CASES})
  add_test(NAME package_${case}
    COMMAND ${QM_PACKAGE_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/package_tests.py ${case} ${QM_PACKAGE_OPTIONS})
  set_tests_properties(package_${case} PROPERTIES LABELS package TIMEOUT 300 FIXTURES_REQUIRED qm_package)
endforeach()
