# Debian's own checks of the package that package_build (package.cmake) makes:
# a second build under another clock, folder, umask, locale and time zone must
# give the same bytes, and autopkgtest runs debian/tests against the built
# package. Label "package", with the other checks of the package. Needs
# diffoscope, faketime, the locales package's sources and autopkgtest; the
# autopkgtest case installs the package and purges it again, as root or
# through sudo, as tools/install-deps.sh installs.

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)

qm_e2e_cases(package_ ${CMAKE_CURRENT_LIST_DIR}/debian_checks.py LABELS package TIMEOUT 900
  ARGS --repo ${CMAKE_SOURCE_DIR} --out ${CMAKE_BINARY_DIR}/package --version ${PROJECT_VERSION})
set_tests_properties(package_reproducible package_autopkgtest PROPERTIES FIXTURES_REQUIRED qm_package)
# The package is installed system-wide for the while: no other test may look for it meanwhile.
set_tests_properties(package_autopkgtest PROPERTIES RUN_SERIAL TRUE)
