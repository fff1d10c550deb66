# cmake -DCASE=NAME -DSOURCE=DIR -DWORK=DIR -DGENERATOR=G -P run_case.cmake
cmake_minimum_required(VERSION 3.25)
#
# Configures SOURCE afresh in WORK as the case NAME in cases.cmake says,
# and checks what it ends with. A case is:
#
#   configure_case(NAME
#     [CXX compiler]          the compiler, as CXX names it (default: c++)
#     [NEEDS program...]      skipped, with the reason, where one is missing
#     [ARGS argument...]      cmake's arguments
#     [AGAIN argument...]     then configured again in the same tree, and
#                             that second configuration is the one checked
#     [STATUS n]              the status it must end with (default: 0)
#     [SAYS line...]          status lines it must say, each whole
#     [SAYS_MATCHING regex...] status lines it must say, each matched whole
#     [SAYS_NOTHING_OF text]  no status line of its may hold the text
#     [ERROR text]            what its error must say, however CMake wraps it
#     [COMPILED_WITH flag]    main.cpp's compile command holds the flag
#     [CACHE regex...]        lines that CMakeCache.txt must hold
#   )
#
# In SAYS, @mold@ stands for the first line that mold says of itself, as
# the compiler runs it: the words configuration names it by.

function(configure_case name)
  if(NOT name STREQUAL CASE)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 case "" "CXX;STATUS;SAYS_NOTHING_OF;ERROR;COMPILED_WITH"
                        "NEEDS;ARGS;AGAIN;SAYS;SAYS_MATCHING;CACHE")
  if(NOT DEFINED case_CXX)
    set(case_CXX c++)
  endif()
  if(NOT DEFINED case_STATUS)
    set(case_STATUS 0)
  endif()
  separate_arguments(compiler UNIX_COMMAND "${case_CXX}")
  foreach(program IN LISTS compiler case_NEEDS)
    find_program(found_${program} ${program} NO_CACHE)
    if(NOT found_${program})
      message("skipped: no ${program} on this machine")
      return()
    endif()
  endforeach()

  set(generator -G ${GENERATOR})
  if("-G" IN_LIST case_ARGS)
    set(generator "")
  endif()
  file(REMOVE_RECURSE ${WORK})
  foreach(arguments case_ARGS case_AGAIN)
    if(arguments STREQUAL "case_AGAIN" AND NOT DEFINED case_AGAIN)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env CXX=${case_CXX}
                            ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} ${generator} ${${arguments}}
                    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE error)
  endforeach()

  set(failures "")
  # Its own status lines, one a line: read as text, not as a list, since
  # a line may hold a semicolon.
  set(shown "")
  set(rest "\n${said}")
  while(TRUE)
    string(FIND "${rest}" "\n-- joinpath:" at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR at "${at} + 4")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(FIND "${rest}" "\n" end)
    string(SUBSTRING "${rest}" 0 ${end} line)
    string(APPEND shown "\n  ${line}")
  endwhile()
  set(actual "what it said:${shown}\nits status: ${status}")
  if(NOT status STREQUAL case_STATUS)
    string(APPEND failures "expected status ${case_STATUS}, got ${status}\n")
  endif()
  if(case_SAYS MATCHES "@mold@")
    execute_process(COMMAND ${compiler} -fuse-ld=mold -Wl,--version
                    OUTPUT_VARIABLE mold ERROR_QUIET)
    string(REGEX MATCH "^[^\n]*" mold "${mold}")
    string(REPLACE "@mold@" "${mold}" case_SAYS "${case_SAYS}")
  endif()
  foreach(line IN LISTS case_SAYS)
    string(FIND "\n${said}" "\n-- ${line}\n" at)
    if(at EQUAL -1)
      string(APPEND failures "expected a line: ${line}\n")
    endif()
  endforeach()
  foreach(pattern IN LISTS case_SAYS_MATCHING)
    if(NOT said MATCHES "(^|\n)-- ${pattern}\n")
      string(APPEND failures "expected a line matching: ${pattern}\n")
    endif()
  endforeach()
  string(FIND "${shown}" "${case_SAYS_NOTHING_OF}" at)
  if(DEFINED case_SAYS_NOTHING_OF AND NOT at EQUAL -1)
    string(APPEND failures "expected no line holding: ${case_SAYS_NOTHING_OF}\n")
  endif()
  if(DEFINED case_ERROR)
    string(REGEX REPLACE "[ \n]+" " " unwrapped "${error}")
    string(FIND "${unwrapped}" "${case_ERROR}" at)
    if(at EQUAL -1)
      string(APPEND failures "expected the error: ${case_ERROR}\n")
      string(APPEND actual "\nits error: ${unwrapped}")
    endif()
  endif()
  if(DEFINED case_COMPILED_WITH)
    file(READ ${WORK}/compile_commands.json commands)
    string(REGEX MATCH "\"command\": \"[^\"\n]* -o [^\"\n]*main\\.cpp\\.o [^\"\n]*\"" command "${commands}")
    string(FIND "${command} " " ${case_COMPILED_WITH} " at)
    if(at EQUAL -1)
      string(APPEND failures "expected main.cpp compiled with ${case_COMPILED_WITH}\n")
      string(APPEND actual "\nits compile command: ${command}")
    endif()
  endif()
  if(case_CACHE)
    file(READ ${WORK}/CMakeCache.txt cache)
    foreach(pattern IN LISTS case_CACHE)
      if(NOT cache MATCHES "(^|\n)${pattern}\n")
        string(APPEND failures "expected in the cache a line matching: ${pattern}\n")
      endif()
    endforeach()
  endif()
  if(failures)
    message(FATAL_ERROR "${failures}${actual}")
  endif()
  message("passed: ${CASE}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)
