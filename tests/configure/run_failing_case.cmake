# cmake -DCASE=NAME -DFAILS_SAYING=REGEX [-DCASES=FILE] -DSOURCE=DIR -DWORK=DIR -DGENERATOR=G
#       -P run_failing_case.cmake
cmake_minimum_required(VERSION 3.25)
#
# Runs the case NAME, which run_case.cmake must fail, and passes only if
# it does fail, by its status, and says why in a line that FAILS_SAYING
# matches whole: a runner that fails a case by its words alone, or by a
# line only part of which is the reason, fails here.
execute_process(COMMAND ${CMAKE_COMMAND} -DCASE=${CASE} -DCASES=${CASES} -DSOURCE=${SOURCE} -DWORK=${WORK}
                        -DGENERATOR=${GENERATOR} -P ${CMAKE_CURRENT_LIST_DIR}/run_case.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(said MATCHES "(^|\n)skipped: ")
  message("${said}")
  return()
endif()
# Its reason a line, as it stands, and CMake's error after it.
if(status EQUAL 0)
  message("${said}\nthe runner passed the case ${CASE}, which it must fail")
  message(FATAL_ERROR "the runner passed the case ${CASE}")
endif()
if(NOT said MATCHES "(^|\n)${FAILS_SAYING}\n")
  message("${said}\nthe runner failed the case ${CASE}, but with no line that is all of: ${FAILS_SAYING}")
  message(FATAL_ERROR "the runner failed the case ${CASE} without its reason")
endif()
message("passed: the runner fails ${CASE}, saying: ${FAILS_SAYING}")
