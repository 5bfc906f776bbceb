# Copies a library's licence files into DESTINATION, emptied first so that a
# rebuild leaves no file of an older version behind. Each entry of LICENCES is
# a glob in SOURCE_DIR or an absolute path; GLOB=NAME installs the one file
# GLOB matches under NAME. Run by qm_install_licences' step, which sets the
# three variables.

file(REMOVE_RECURSE ${DESTINATION})
file(MAKE_DIRECTORY ${DESTINATION})
foreach(entry IN LISTS LICENCES)
  set(installed_name "")
  set(pattern ${entry})
  if(entry MATCHES "^([^=]+)=(.+)$")
    set(pattern ${CMAKE_MATCH_1})
    set(installed_name ${CMAKE_MATCH_2})
  endif()
  if(NOT IS_ABSOLUTE ${pattern})
    set(pattern ${SOURCE_DIR}/${pattern})
  endif()
  file(GLOB files LIST_DIRECTORIES false ${pattern})
  list(LENGTH files count)
  if(count EQUAL 0)
    message(FATAL_ERROR "No licence file matches ${pattern}")
  elseif(installed_name AND count GREATER 1)
    message(FATAL_ERROR "${pattern} matches ${count} files, to be installed as one (${installed_name}): ${files}")
  elseif(installed_name)
    file(COPY_FILE ${files} ${DESTINATION}/${installed_name})
  else()
    file(COPY ${files} DESTINATION ${DESTINATION})
  endif()
  message(STATUS "${entry}: ${files}")
endforeach()
