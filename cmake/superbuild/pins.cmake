# Where the pinned tarballs come from: the pins file and the archives apt uses.

# Reads the pins file (name, version, path under the archive's pool/main/,
# SHA-256, Debian source package; '#' starts a comment line) into
# QM_PIN_<name>_VERSION, _PATH, _SHA256 and _PACKAGE, and the names in order
# into QM_PINNED, all in the caller's scope.
function(qm_read_pins file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines REGEX "^[^#]")
  set(names)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ ]+) +([^ ]+) +([^ ]+) +([0-9a-f]+) +(.+)$")
      message(FATAL_ERROR "${file}: not a pin: ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    list(APPEND names ${name})
    set(QM_PIN_${name}_VERSION ${CMAKE_MATCH_2} PARENT_SCOPE)
    set(QM_PIN_${name}_PATH ${CMAKE_MATCH_3} PARENT_SCOPE)
    set(QM_PIN_${name}_SHA256 ${CMAKE_MATCH_4} PARENT_SCOPE)
    set(QM_PIN_${name}_PACKAGE "${CMAKE_MATCH_5}" PARENT_SCOPE)
  endforeach()
  set(QM_PINNED ${names} PARENT_SCOPE)
endfunction()

# Sets out to the pools (BASE/pool/main/) of the archives to fetch from, in
# the order to try them: QM_ARCHIVES if set, otherwise every archive this
# machine's apt is configured with, so that the project names no host of its
# own and fetches from the mirror the machine already trusts. Only schemes
# that CMake can download from are kept.
function(qm_archives out)
  set(archives ${QM_ARCHIVES})
  if(NOT archives)
    execute_process(COMMAND apt-get indextargets --format "$(REPO_URI)" OUTPUT_VARIABLE listed
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "apt-get indextargets failed: set QM_ARCHIVES to a Debian archive's base address")
    endif()
    string(REGEX REPLACE "\n+" ";" archives "${listed}")
  endif()
  set(pools)
  foreach(archive IN LISTS archives)
    if(archive MATCHES "^(https?|ftp|file)://")
      string(REGEX REPLACE "/+$" "" archive ${archive})
      list(APPEND pools ${archive}/pool/main/)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES pools)
  if(NOT pools)
    message(FATAL_ERROR "apt names no archive to fetch the pinned tarballs from: set QM_ARCHIVES")
  endif()
  message(STATUS "Pinned tarballs come from the first of: ${pools}")
  set(${out} ${pools} PARENT_SCOPE)
endfunction()
