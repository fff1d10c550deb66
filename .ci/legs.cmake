# CI's legs as ctest's tests, read from their declarations in .ci/ each
# time ctest reads build-ci/, which .ci/run makes to include this: a leg
# added, changed or refused is so at once, under ctest as under .ci/run.
execute_process(
  COMMAND bash -c [[. "$1" && as_ctest_tests]] bash "${CMAKE_CURRENT_LIST_DIR}/legs.bash"
  OUTPUT_VARIABLE tests
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "CI's legs cannot be read from ${CMAKE_CURRENT_LIST_DIR}: its declarations are refused, as above")
endif()
cmake_language(EVAL CODE "${tests}")
