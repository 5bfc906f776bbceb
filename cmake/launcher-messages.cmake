# Reads what the desktop's launcher (tools/launcher/quellmarch.in) says about
# the game's start-up failures, so that the browser's page says the same
# without a second copy of the text: qm_launcher_message(STATUS OUT) sets OUT
# to the line the launcher prints for that exit status, the arguments of its
# echo joined by single spaces, as echo joins them.

function(qm_launcher_message status out)
  set(launcher ${CMAKE_SOURCE_DIR}/tools/launcher/quellmarch.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${launcher})
  file(READ ${launcher} text)
  if(NOT text MATCHES "[\n \t]${status}\\) echo (\"[^\"]*\"([ \t\n\\\\]+\"[^\"]*\")*)")
    message(FATAL_ERROR "${launcher} explains no exit status ${status}")
  endif()
  string(REGEX REPLACE "\"[ \t\n\\\\]+\"" " " line "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^\"|\"$" "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()
