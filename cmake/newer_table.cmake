# cmake -DMADE=FILE -DCHECKED_IN=FILE -P newer_table.cmake
#
# Copies the error table MADE over the CHECKED_IN one only if the glibc it
# was made from is at least as new as the one the checked-in table names:
# an older glibc knows fewer errnos, and its table is not one to check in.
# Either way it says what it did.

function(glibc_of result file)
  file(STRINGS ${file} first LIMIT_COUNT 1)
  if(NOT first MATCHES "glibc ([0-9]+(\\.[0-9]+)*)'s strerror")
    message(FATAL_ERROR "${file} names no glibc on its first line: ${first}")
  endif()
  set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

glibc_of(made_from ${MADE})
glibc_of(checked_in_from ${CHECKED_IN})
if(made_from VERSION_LESS checked_in_from)
  message("${CHECKED_IN} is glibc ${checked_in_from}'s, newer than this glibc ${made_from}: "
          "it is kept, and this glibc's table is ${MADE}")
else()
  file(COPY_FILE ${MADE} ${CHECKED_IN} ONLY_IF_DIFFERENT)
  message("${CHECKED_IN} is made from this glibc, ${made_from}")
endif()
