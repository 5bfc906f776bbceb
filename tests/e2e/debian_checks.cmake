# Debian's own checks of the package that package_build (package.cmake) makes:
# a second build under another clock, folder, umask, locale and time zone must
# give the same bytes, and autopkgtest runs debian/tests against the built
# package. Label "package", with the other checks of the package. Needs
# diffoscope, faketime, the locales package's sources and autopkgtest; the
# autopkgtest case installs the package and purges it again, as root or
# through sudo, as tools/install-deps.sh installs.

find_program(QM_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

add_test(NAME package_reproducible
  COMMAND ${QM_DEBIAN_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/debian_checks.py reproducible
    --repo ${CMAKE_SOURCE_DIR} --out ${CMAKE_BINARY_DIR}/package --version ${PROJECT_VERSION})
set_tests_properties(package_reproducible PROPERTIES LABELS package TIMEOUT 900 FIXTURES_REQUIRED qm_package)

add_test(NAME package_autopkgtest
  COMMAND ${QM_DEBIAN_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/debian_checks.py autopkgtest
    --repo ${CMAKE_SOURCE_DIR} --out ${CMAKE_BINARY_DIR}/package --version ${PROJECT_VERSION})
# The package is installed system-wide for the while: no other test may look for it meanwhile.
set_tests_properties(package_autopkgtest PROPERTIES LABELS package TIMEOUT 900 FIXTURES_REQUIRED qm_package
  RUN_SERIAL TRUE)
