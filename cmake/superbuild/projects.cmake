# The kinds of step every library's recipe is made of.

# Every step logs to its own file, which a failure names; the console keeps
# one line a step.
set(QM_LOGGED_STEPS LOG_DOWNLOAD ON LOG_UPDATE ON LOG_PATCH ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON
  LOG_MERGED_STDOUTERR ON)

# What a CMake library is configured with: this build's toolchain, and the
# variables the toolchain file asks try_compile to pass on, which are the
# ones it needs from its caller.
set(QM_CMAKE_CACHE_ARGS -DCMAKE_BUILD_TYPE:STRING=Release -DCMAKE_INSTALL_PREFIX:PATH=${QM_PREFIX})
if(CMAKE_TOOLCHAIN_FILE)
  list(APPEND QM_CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_TOOLCHAIN_FILE})
endif()
# A toolchain file that appends to the list does so each time CMake reads it,
# more often in a first configure than later: each is passed once, so that the
# initial cache, and with it the configure step, stays the same.
set(QM_TOOLCHAIN_VARIABLES ${CMAKE_TRY_COMPILE_PLATFORM_VARIABLES})
list(REMOVE_DUPLICATES QM_TOOLCHAIN_VARIABLES)
foreach(variable IN LISTS QM_TOOLCHAIN_VARIABLES)
  if(DEFINED ${variable})
    list(APPEND QM_CMAKE_CACHE_ARGS "-D${variable}:STRING=${${variable}}")
  endif()
endforeach()

# Adds the ExternalProject name built from its pinned tarball, which is
# fetched into QM_DOWNLOADS unless a copy with the pinned SHA-256 is there,
# and unpacked with the tarball's own file times. The remaining arguments are
# ExternalProject_Add's.
function(qm_pinned_project name)
  if(NOT DEFINED QM_PIN_${name}_SHA256)
    message(FATAL_ERROR "${name} has no pin in ${QM_PINS}")
  endif()
  set(urls ${QM_POOLS})
  list(TRANSFORM urls APPEND ${QM_PIN_${name}_PATH})
  ExternalProject_Add(${name}
    URL ${urls}
    URL_HASH SHA256=${QM_PIN_${name}_SHA256}
    DOWNLOAD_DIR ${QM_DOWNLOADS}
    DOWNLOAD_NO_PROGRESS ON
    DOWNLOAD_EXTRACT_TIMESTAMP ON
    INSTALL_DIR ${QM_PREFIX}
    ${QM_LOGGED_STEPS}
    "${ARGN}")
endfunction()

# Adds the ExternalProject name built from a source that a Debian package
# installed at source_dir. The remaining arguments are ExternalProject_Add's,
# passed on quoted so that an empty command (a step with nothing to do)
# stays an argument.
function(qm_installed_project name source_dir)
  ExternalProject_Add(${name}
    SOURCE_DIR ${source_dir}
    DOWNLOAD_COMMAND ""
    INSTALL_DIR ${QM_PREFIX}
    ${QM_LOGGED_STEPS}
    "${ARGN}")
endfunction()

# Adds to the ExternalProject name the step, after its install, that copies
# its licence files into QM_PREFIX/licenses/name. Each entry is a glob in the
# project's source (or an absolute path) naming files found by name, so that
# a version that moves them still finds them; GLOB=NAME installs the one file
# GLOB matches as NAME. An entry that matches nothing fails the step.
function(qm_install_licences name)
  ExternalProject_Get_Property(${name} SOURCE_DIR)
  set(script ${CMAKE_BINARY_DIR}/${name}-licences.cmake)
  # Written only when it changes: a newer script runs the step again.
  file(CONFIGURE OUTPUT ${script} @ONLY CONTENT
    "set(SOURCE_DIR [[${SOURCE_DIR}]])
set(DESTINATION [[${QM_PREFIX}/licenses/${name}]])
set(LICENCES [[${ARGN}]])
include([[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/install-licences.cmake]])
")
  ExternalProject_Add_Step(${name} licences
    COMMAND ${CMAKE_COMMAND} -P ${script}
    COMMENT "Installing the licences of ${name}"
    DEPENDEES install
    DEPENDS ${script} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/install-licences.cmake
    LOG ON)
endfunction()
