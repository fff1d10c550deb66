# cmake -DCASE=NAME -DSOURCE=DIR -DWORK=DIR -DGENERATOR=G [-DCASES=FILE] -P run_case.cmake
cmake_minimum_required(VERSION 3.25)
#
# Configures SOURCE afresh in WORK as the case NAME in the table CASES
# (cases.cmake beside this file, unless told) says, and checks what it ends
# with. A case is:
#
#   configure_case(NAME
#     [CXX compiler]          the compiler, as CXX names it (default: c++)
#     [NEEDS program...]      skipped, with the reason, where one is missing
#     [EDIT file old new]     configured from a copy of the sources in which
#                             the first OLD in FILE is NEW: a mistake of the
#                             project's own, as a maintainer may make one
#     [SOURCE_DIRECTORY name] configured from a copy of the sources in a
#                             directory of that name (EDIT's: source)
#     [WRITE file text]       with FILE written in that copy, holding TEXT;
#                             in ARGS, @SOURCE@ stands for the copy
#     [ARGS argument...]      cmake's arguments
#     [AGAIN argument...]     then configured again in the same tree, and
#                             that second configuration is the one checked
#     [STATUS n]              the status it must end with (default: 0)
#     [SAYS line...]          status lines it must say, each whole
#     [SAYS_MATCHING regex...] status lines it must say, each matched whole
#     [ALLOWS regex...]       status lines it may say, each matched whole
#     [SAYS_NOTHING_OF text]  no status line of its may hold the text
#     [ERROR text...]         what its error must say, however CMake wraps it
#     [ERROR_MATCHING regex]  a line of its error that the regex matches
#     [COMPILED_WITH flag]    main.cpp's compile command holds the flag
#     [CACHE regex...]        lines that CMakeCache.txt must hold
#     [FAILS_SAYING regex]    a case the runner itself must fail, and its
#                             failure's line, matched whole (see
#                             runner_cases.cmake)
#   )
#
# As in CMake's own RunCMake cases, anything a case does not expect fails
# it: a joinpath: status line that none of SAYS, SAYS_MATCHING and ALLOWS
# names, any CMake warning, and any CMake error unless ERROR or
# ERROR_MATCHING expects one. A failing case shows all that configuration
# wrote, to standard output and to standard error.
#
# In SAYS, @mold@ stands for the first line that mold says of itself, as
# the compiler runs it: the words configuration names it by; in
# SAYS_MATCHING, for a pattern that matches those words alone.

function(configure_case name)
  if(NOT name STREQUAL CASE)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 case ""
    "CXX;STATUS;SAYS_NOTHING_OF;ERROR_MATCHING;COMPILED_WITH;SOURCE_DIRECTORY;FAILS_SAYING"
    "NEEDS;EDIT;WRITE;ARGS;AGAIN;SAYS;SAYS_MATCHING;ALLOWS;ERROR;CACHE")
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
  set(source ${SOURCE})
  if((DEFINED case_EDIT OR DEFINED case_WRITE) AND NOT DEFINED case_SOURCE_DIRECTORY)
    set(case_SOURCE_DIRECTORY source)
  endif()
  if(DEFINED case_SOURCE_DIRECTORY)
    set(source "${WORK}/${case_SOURCE_DIRECTORY}")
    file(COPY ${SOURCE}/CMakeLists.txt ${SOURCE}/main.cpp ${SOURCE}/joinpath.1 ${SOURCE}/CHANGELOG
              ${SOURCE}/system ${SOURCE}/cmake ${SOURCE}/packaging ${SOURCE}/bench
         DESTINATION "${source}")
  endif()
  if(DEFINED case_EDIT)
    list(GET case_EDIT 0 edited)
    list(GET case_EDIT 1 old)
    list(GET case_EDIT 2 new)
    file(READ "${source}/${edited}" text)
    string(FIND "${text}" "${old}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the case's edit finds no \"${old}\" in ${edited}")
    endif()
    string(LENGTH "${old}" length)
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${text}" ${at} -1 after)
    file(WRITE "${source}/${edited}" "${before}${new}${after}")
  endif()
  if(DEFINED case_WRITE)
    list(GET case_WRITE 0 written)
    list(GET case_WRITE 1 text)
    file(WRITE "${source}/${written}" "${text}\n")
  endif()
  # On the list as it is written, so that an argument holding a ; stays one.
  string(REPLACE "@SOURCE@" "${source}" case_ARGS "${case_ARGS}")
  set(build ${WORK}/build)
  # ccache, where a case's compiler goes through it, keeps its cache here,
  # so that a user whose home cannot be written runs the cases too.
  foreach(arguments case_ARGS case_AGAIN)
    if(arguments STREQUAL "case_AGAIN" AND NOT DEFINED case_AGAIN)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env CXX=${case_CXX} CCACHE_DIR=${WORK}/ccache
                            ${CMAKE_COMMAND} -S "${source}" -B ${build} ${generator} ${${arguments}}
                    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE error)
  endforeach()

  set(failures "")
  if(NOT status STREQUAL case_STATUS)
    string(APPEND failures "expected status ${case_STATUS}, got ${status}\n")
  endif()
  if(case_SAYS MATCHES "@mold@" OR case_SAYS_MATCHING MATCHES "@mold@")
    execute_process(COMMAND ${compiler} -fuse-ld=mold -Wl,--version
                    OUTPUT_VARIABLE mold ERROR_QUIET)
    string(REGEX MATCH "^[^\n]*" mold "${mold}")
    string(REPLACE "@mold@" "${mold}" case_SAYS "${case_SAYS}")
    string(REGEX REPLACE "([][()+*.?^$|\\])" "\\\\\\1" mold "${mold}")
    string(REPLACE "@mold@" "${mold}" case_SAYS_MATCHING "${case_SAYS_MATCHING}")
  endif()
  # Its own status lines, one a line: read as text, not as a list, since
  # a line may hold a semicolon. Each must be one the case names.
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
    set(named FALSE)
    foreach(expected IN LISTS case_SAYS)
      if(line STREQUAL expected)
        set(named TRUE)
      endif()
    endforeach()
    foreach(pattern IN LISTS case_SAYS_MATCHING case_ALLOWS)
      if(line MATCHES "^${pattern}$")
        set(named TRUE)
      endif()
    endforeach()
    if(NOT named)
      string(APPEND failures "a line the case does not expect: ${line}\n")
    endif()
  endwhile()
  foreach(kind "CMake Warning" "CMake Deprecation Warning")
    string(FIND "${error}" "${kind}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "a ${kind} the case does not expect\n")
    endif()
  endforeach()
  string(FIND "${error}" "CMake Error" at)
  if(NOT at EQUAL -1 AND NOT DEFINED case_ERROR AND NOT DEFINED case_ERROR_MATCHING)
    string(APPEND failures "a CMake Error the case does not expect\n")
  endif()
  set(actual "its status: ${status}\nits standard output:\n${said}\nits standard error:\n${error}")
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
  string(REGEX REPLACE "[ \n]+" " " unwrapped "${error}")
  foreach(text IN LISTS case_ERROR)
    string(FIND "${unwrapped}" "${text}" at)
    if(at EQUAL -1)
      string(APPEND failures "expected the error to say: ${text}\n")
    endif()
  endforeach()
  if(DEFINED case_ERROR_MATCHING AND NOT error MATCHES "(^|\n)${case_ERROR_MATCHING}(\n|$)")
    string(APPEND failures "expected a line of the error matching: ${case_ERROR_MATCHING}\n")
  endif()
  if(DEFINED case_COMPILED_WITH)
    file(READ ${build}/compile_commands.json commands)
    string(REGEX MATCH "\"command\": \"[^\"\n]* -o [^\"\n]*main\\.cpp\\.o [^\"\n]*\"" command "${commands}")
    string(FIND "${command} " " ${case_COMPILED_WITH} " at)
    if(at EQUAL -1)
      string(APPEND failures "expected main.cpp compiled with ${case_COMPILED_WITH}\n")
      string(APPEND actual "\nits compile command: ${command}")
    endif()
  endif()
  if(case_CACHE)
    file(READ ${build}/CMakeCache.txt cache)
    foreach(pattern IN LISTS case_CACHE)
      if(NOT cache MATCHES "(^|\n)${pattern}\n")
        string(APPEND failures "expected in the cache a line matching: ${pattern}\n")
      endif()
    endforeach()
  endif()
  # The failures a line each, as they stand, and CMake's error after them.
  if(failures)
    message("${actual}\nits failures:\n${failures}")
    message(FATAL_ERROR "the case ${CASE} failed")
  endif()
  message("passed: ${CASE}")
endfunction()

if(NOT DEFINED CASES)
  set(CASES cases.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/${CASES})
