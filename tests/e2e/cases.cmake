# qm_e2e_cases(NAME_PREFIX SCRIPT [LABELS ...] [TIMEOUT S] [ARGS ...])
# registers one test NAME_PREFIX<case> per case of an end-to-end script, each
# running `python3 SCRIPT <case> ARGS...`. The cases are those the script
# names itself (SCRIPT --list-cases), so a case added to its table runs without
# a second list here to keep in step; CMake configures again when a script changes.

include_guard(GLOBAL)
find_program(QM_E2E_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(qm_e2e_cases name_prefix script)
  cmake_parse_arguments(PARSE_ARGV 2 qm "" "TIMEOUT" "LABELS;ARGS")
  execute_process(COMMAND ${QM_E2E_PYTHON} -B ${script} --list-cases
    OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
  string(STRIP "${listed}" listed)
  if(NOT status EQUAL 0 OR listed STREQUAL "")
    message(FATAL_ERROR "${script} --list-cases gave status ${status} and no cases: ${errors}")
  endif()
  string(REPLACE "\n" ";" cases "${listed}")
  file(GLOB modules ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/*.py)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${modules})
  foreach(case ${cases})
    add_test(NAME ${name_prefix}${case} COMMAND ${QM_E2E_PYTHON} -B ${script} ${case} ${qm_ARGS})
    set_tests_properties(${name_prefix}${case} PROPERTIES LABELS "${qm_LABELS}" TIMEOUT ${qm_TIMEOUT})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QM_E2E_REGISTERED ${script})
endfunction()

# Every script that runs its cases through the harness's main() must come
# through qm_e2e_cases: one registered by hand, or not at all, would leave
# cases that never run. Checked once the folder has included every module.
function(qm_check_e2e_scripts)
  get_property(registered GLOBAL PROPERTY QM_E2E_REGISTERED)
  file(GLOB scripts ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/*.py)
  foreach(script ${scripts})
    file(STRINGS ${script} runs_cases REGEX "^ *sys\\.exit\\(main\\(")
    if(runs_cases AND NOT script IN_LIST registered)
      message(FATAL_ERROR "${script} names end-to-end cases that no test runs: register them with qm_e2e_cases")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL qm_check_e2e_scripts)
