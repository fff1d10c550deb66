# cmake -DVERSION=V -DSOURCE=DIR -P version_named.cmake
#
# Every file that names the version names the one being built: the manual
# page's footer, the changelog's latest entry, README's package names and
# HACKING.md's tarball name. Each file that does not is named.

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
names_version(HACKING.md "joinpath-${version}\\.tar\\.gz" "the release tarball is not ${VERSION}'s")
names_no_other(HACKING.md "joinpath-[0-9][0-9.]*[0-9]" "a tarball name")
if(stale)
  message(FATAL_ERROR "Not the version being built, ${VERSION}:\n${stale}")
endif()
