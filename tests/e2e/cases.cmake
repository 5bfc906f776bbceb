# qm_e2e_cases(NAME_PREFIX SCRIPT [LABELS ...] [TIMEOUT S] [SELECT ...] [ARGS ...] [PROPERTIES ...])
# registers one test NAME_PREFIX<case> per case of a test script, each running
# `python3 SCRIPT <case> SELECT... ARGS...` with the harness's package
# (tests/pylib/quellmarch_tests) on its PYTHONPATH. The cases are those the
# script names itself (SCRIPT --list-cases SELECT...), so a case added to its
# table runs without a second list here to keep in step; SELECT chooses one of
# the script's tables where it has several (--desktop mutter). PROPERTIES are
# further test properties. CMake configures again when a script or the package
# changes. Both CMake projects use it: this one and tests/windows.
#
# qm_e2e_not_cases(SCRIPT REASON) declares a script of such a folder that has
# no cases, and why.
#
# Every .py file in a folder whose scripts register cases must be registered
# or declared: a script forgotten here would leave cases that never run.
# Checked once the directory that included this file is configured.

include_guard(GLOBAL)
find_program(QM_E2E_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
get_filename_component(QM_TESTS_PYLIB ${CMAKE_CURRENT_LIST_DIR}/../pylib ABSOLUTE)

function(qm_e2e_cases name_prefix script)
  cmake_parse_arguments(PARSE_ARGV 2 qm "" "TIMEOUT" "LABELS;SELECT;ARGS;PROPERTIES")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${QM_TESTS_PYLIB} ${QM_E2E_PYTHON} -B ${script} --list-cases ${qm_SELECT}
    OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
  string(STRIP "${listed}" listed)
  if(NOT status EQUAL 0 OR listed STREQUAL "")
    message(FATAL_ERROR "${script} --list-cases ${qm_SELECT} gave status ${status} and no cases: ${errors}")
  endif()
  string(REPLACE "\n" ";" cases "${listed}")
  file(GLOB_RECURSE modules ${QM_TESTS_PYLIB}/*.py)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${modules})
  foreach(case ${cases})
    add_test(NAME ${name_prefix}${case} COMMAND ${QM_E2E_PYTHON} -B ${script} ${case} ${qm_SELECT} ${qm_ARGS})
    set_tests_properties(${name_prefix}${case} PROPERTIES LABELS "${qm_LABELS}" TIMEOUT ${qm_TIMEOUT}
      ENVIRONMENT PYTHONPATH=${QM_TESTS_PYLIB} ${qm_PROPERTIES})
  endforeach()
  get_filename_component(folder ${script} DIRECTORY)
  set_property(GLOBAL APPEND PROPERTY QM_E2E_FOLDERS ${folder})
  set_property(GLOBAL APPEND PROPERTY QM_E2E_REGISTERED ${script})
endfunction()

function(qm_e2e_not_cases script reason)
  set_property(GLOBAL APPEND PROPERTY QM_E2E_REGISTERED ${script})
endfunction()

function(qm_check_e2e_scripts)
  get_property(registered GLOBAL PROPERTY QM_E2E_REGISTERED)
  get_property(folders GLOBAL PROPERTY QM_E2E_FOLDERS)
  list(REMOVE_DUPLICATES folders)
  foreach(folder ${folders})
    file(GLOB scripts ${folder}/*.py)
    foreach(script ${scripts})
      if(NOT script IN_LIST registered)
        message(FATAL_ERROR "${script} is registered nowhere: give its cases to qm_e2e_cases, "
                            "or say with qm_e2e_not_cases why it has none")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL qm_check_e2e_scripts)

# For the cases that walk into the sun: a run starts again when the level ends
# by time first, some 80 s each, up to three times, which 180 s would cut short.
set(QM_HUM_TIMEOUT 420)
