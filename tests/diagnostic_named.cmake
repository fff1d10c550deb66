# cmake -DSOURCE=DIR -P diagnostic_named.cmake
#
# The words that joinpath's diagnostic begins with are main.cpp's, and
# every file that quotes them quotes them as main.cpp writes them: README's
# exit statuses, the manual page's DIAGNOSTICS, the suite's rows and the
# cross legs' check. Each file that says otherwise is named.

file(READ ${SOURCE}/main.cpp code)
if(NOT code MATCHES "constexpr std::string_view write_error = \"([^\"]+)\";")
  message(FATAL_ERROR "main.cpp: no write_error, the diagnostic's first words")
endif()
set(words "${CMAKE_MATCH_1}")

set(stale "")
# Each file, and how it quotes the words (a line break may fall within them
# in prose, so runs of spaces and line breaks count as one space).
foreach(quoting "README.md;`${words}" "joinpath.1;.It \"${words}%s\""
                "tests/joinpath_test.cpp;return \"${words}\" + message"
                ".ci/config-legs.sh;1: ${words}")
  list(POP_FRONT quoting document)
  file(READ ${SOURCE}/${document} text)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  string(FIND "${text}" "${quoting}" at)
  if(at EQUAL -1)
    string(APPEND stale "${document}: does not quote them as ${quoting}\n")
  endif()
endforeach()

if(stale)
  message(FATAL_ERROR "Not the words of main.cpp's diagnostic, \"${words}\":\n${stale}")
endif()
