# cmake -DSOURCE=DIR -P numbers_named.cmake
#
# The numbers that the documents state are main.cpp's: the pause between
# tries that were ready in vain, first and longest, which the manual page
# and HACKING.md state in milliseconds; and the exit statuses, which the
# manual page's EXIT STATUS and README's table list. Each document that
# says otherwise is named.

file(READ ${SOURCE}/main.cpp code)
if(NOT code MATCHES "constexpr int longest_pause_ms = ([0-9]+);")
  message(FATAL_ERROR "main.cpp: no longest_pause_ms")
endif()
set(longest ${CMAKE_MATCH_1})
if(NOT code MATCHES "std::clamp\\(pause_ms \\* 2, ([0-9]+), longest_pause_ms\\)")
  message(FATAL_ERROR "main.cpp: no first pause, as std::clamp(pause_ms * 2, FIRST, longest_pause_ms)")
endif()
set(first ${CMAKE_MATCH_1})
# main's returns and the status of a process that survives its SIGPIPE.
string(REGEX MATCHALL "(return|exit_process\\() *[0-9]+" statuses "${code}")
list(TRANSFORM statuses REPLACE "[^0-9]" "")
list(REMOVE_DUPLICATES statuses)
list(SORT statuses COMPARE NATURAL)

set(stale "")
foreach(document joinpath.1 HACKING.md)
  file(READ ${SOURCE}/${document} text)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  if(NOT text MATCHES "(^|[^0-9])${first} ms[^a-z]" OR NOT text MATCHES "up to ${longest} ms[^a-z]")
    string(APPEND stale "${document}: the pause does not start at ${first} ms and double up to ${longest} ms\n")
  endif()
endforeach()

file(READ ${SOURCE}/joinpath.1 manual)
string(REGEX MATCH "\n\\.Sh EXIT STATUS\n.*\n\\.El\n" section "${manual}")
string(REGEX MATCHALL "\n\\.It [0-9]+\n" listed "${section}")
file(READ ${SOURCE}/README.md readme)
string(REGEX MATCHALL "\n\\| [0-9]+ \\|" rows "${readme}")
foreach(document joinpath.1 README.md)
  if(document STREQUAL "joinpath.1")
    set(numbers ${listed})
  else()
    set(numbers ${rows})
  endif()
  list(TRANSFORM numbers REPLACE "[^0-9]" "")
  list(SORT numbers COMPARE NATURAL)
  if(NOT numbers STREQUAL statuses)
    string(APPEND stale "${document}: the exit statuses listed are ${numbers}, and main.cpp's ${statuses}\n")
  endif()
endforeach()

if(stale)
  message(FATAL_ERROR "Not the numbers of main.cpp:\n${stale}")
endif()
