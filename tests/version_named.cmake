# cmake -DVERSION=V -DSOURCE=DIR -P version_named.cmake
#
# Every file that names the version names the one being built: the manual
# page's footer, the changelog's latest entry, README's package names and
# HACKING.md's tarball name; and the manual page's date is that entry's.
# Each file that does not is named.

set(stale "")
function(names_version file pattern why)
  file(READ ${SOURCE}/${file} text)
  if(NOT text MATCHES "${pattern}")
    string(APPEND stale "${file}: ${why}\n")
  endif()
  set(stale "${stale}" PARENT_SCOPE)
endfunction()
# Every mention of a version in FILE is VERSION.
function(names_no_other file pattern why)
  file(READ ${SOURCE}/${file} text)
  string(REGEX MATCHALL "${pattern}" mentions "${text}")
  foreach(mention IN LISTS mentions)
    string(REGEX MATCH "[0-9][0-9.]*[0-9]" version "${mention}")
    if(NOT version STREQUAL VERSION)
      string(APPEND stale "${file}: ${why} names ${version}\n")
    endif()
  endforeach()
  set(stale "${stale}" PARENT_SCOPE)
endfunction()

string(REPLACE "." "\\." version "${VERSION}")
names_version(joinpath.1 "(^|\n)\\.Os joinpath ${version}\n" "the .Os line does not name ${VERSION}")
names_version(CHANGELOG "^joinpath \\(${version}\\)" "the latest entry is not ${VERSION}")
names_version(README.md "apt install \\./build/joinpath_${version}_" "the package installed is not ${VERSION}'s")
names_no_other(README.md "joinpath_[0-9][0-9.]*[0-9]_" "a package name")
names_no_other(README.md "joinpath-dbgsym_[0-9][0-9.]*[0-9]_" "a debug symbols package name")
names_version(HACKING.md "joinpath-${version}\\.tar\\.gz" "the release tarball is not ${VERSION}'s")
names_no_other(HACKING.md "joinpath-[0-9][0-9.]*[0-9]" "a tarball name")
# The manual page is dated as the release is: by the changelog's latest
# entry.
file(READ ${SOURCE}/CHANGELOG changelog)
if(changelog MATCHES "\n -- [^\n]*  [A-Z][a-z][a-z], 0?([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  set(months Jan January Feb February Mar March Apr April May May Jun June Jul July Aug August
             Sep September Oct October Nov November Dec December)
  list(FIND months ${CMAKE_MATCH_2} at)
  math(EXPR at "${at} + 1")
  list(GET months ${at} month)
  names_version(joinpath.1 "^\\.Dd ${month} ${day}, ${year}\n"
                "the .Dd line is not the latest entry's date, ${month} ${day}, ${year}")
else()
  string(APPEND stale "CHANGELOG: the latest entry has no date\n")
endif()
if(stale)
  message(FATAL_ERROR "Not the version being built, ${VERSION}, or its date:\n${stale}")
endif()
