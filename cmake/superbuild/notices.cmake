# What the packages say beside the libraries' own licences: where each library
# came from (licenses/SOURCES.txt) and the licences of the runtime that the
# toolchain links in.

# Records that the toolchain links in a runtime whose Debian package is
# package: its copyright file goes into licenses/folder, and SOURCES.txt names
# it as label. Called by runtime-SYSTEM.cmake.
function(qm_runtime_notice folder package label)
  set_property(GLOBAL APPEND PROPERTY QM_RUNTIME_NOTICES "${folder}|${package}|${label}")
endfunction()

function(qm_debian_version out package)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package} OUTPUT_VARIABLE version
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} ${version} PARENT_SCOPE)
endfunction()

# Adds the target notices, which writes SOURCES.txt for the libraries in
# QM_LIBRARIES and copies the runtime's copyright files.
function(qm_add_notices)
  set(text "The libraries in this game were built from these sources, unchanged:\n\n")
  foreach(name IN LISTS QM_PINNED)
    if(name IN_LIST QM_LIBRARIES)
      string(APPEND text "${name} ${QM_PIN_${name}_VERSION}: pool/main/${QM_PIN_${name}_PATH} in Debian's archive\n"
        "  SHA-256 ${QM_PIN_${name}_SHA256}, the upstream tarball of Debian's source package "
        "${QM_PIN_${name}_PACKAGE}\n")
    endif()
  endforeach()
  if(stb_vorbis IN_LIST QM_LIBRARIES)
    qm_debian_version(version libstb-dev)
    string(APPEND text "stb_vorbis: the header stb/stb_vorbis.h of Debian's libstb-dev ${version}\n")
  endif()

  set(licenses ${QM_PREFIX}/licenses)
  set(commands)
  get_property(notices GLOBAL PROPERTY QM_RUNTIME_NOTICES)
  foreach(notice IN LISTS notices)
    string(REPLACE "|" ";" fields "${notice}")
    list(GET fields 0 folder)
    list(GET fields 1 package)
    list(GET fields 2 label)
    qm_debian_version(version ${package})
    string(APPEND text "${label}: Debian's ${package} ${version}\n")
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${licenses}/${folder}
      COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/${package}/copyright ${licenses}/${folder}/)
  endforeach()

  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/SOURCES.txt CONTENT "${text}" @ONLY)
  add_custom_target(notices ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${licenses}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/SOURCES.txt ${licenses}/
    ${commands}
    COMMENT "Writing where the libraries came from and the runtime's licences"
    VERBATIM)
endfunction()
